// Any bytes in place of a learning file end in one of the defined outcomes: loaded, moved aside
// or blocked, never a crash or a hang; and a store that is not blocked takes the next change.

#include "LearningTestSupport.h"
#include "StoreTraits.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace learning;
using namespace learning::test;

template <class Traits> class DamagedBytes : public ::testing::Test
{
};

using StoreKinds = ::testing::Types<BookmarkStoreTraits, PositionStoreTraits, LearningStoreTraits>;
TYPED_TEST_SUITE(DamagedBytes, StoreKinds);

TYPED_TEST(DamagedBytes, EveryVariantEndsInADefinedOutcome)
{
    // A real file of the store, with a few entries, to damage.
    QTemporaryDir source;
    ManualClock clock;
    {
        auto store = TypeParam::make(source.path(), clock);
        for (int n = 0; n < 3; ++n)
            ASSERT_TRUE(TypeParam::change(*store, n).ok());
    }
    const QByteArray original
        = readFile(QDir(source.path()).filePath(QStringLiteral("VarnelLearning/") + TypeParam::fileName()));
    ASSERT_FALSE(original.isEmpty());

    QRandomGenerator random(4242);
    QTemporaryDir base;
    const QString root = QDir(base.path()).filePath(QStringLiteral("VarnelLearning"));
    for (int round = 0; round < 90; ++round) {
        QDir(root).removeRecursively();
        QByteArray bytes = original;
        switch (round % 3) {
        case 0: // a few bytes overwritten
            for (int i = 0; i < 1 + round % 4; ++i)
                bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
            break;
        case 1: // cut short
            bytes.truncate(random.bounded(int(bytes.size())));
            break;
        case 2: // a slice repeated
        {
            const int from = random.bounded(int(bytes.size()));
            bytes.insert(random.bounded(int(bytes.size())), bytes.mid(from, random.bounded(1, 40)));
            break;
        }
        }
        writeFile(QDir(root).filePath(TypeParam::fileName()), bytes);
        auto store = TypeParam::make(base.path(), clock);
        if (store->writesAreBlocked()) {
            ASSERT_TRUE(store->persistenceError().has_value());
            EXPECT_EQ(store->persistenceError()->kind(), LearningPersistenceError::Kind::UnsupportedSchemaVersion)
                << bytes.toStdString();
            continue;
        }
        if (store->persistenceError()) {
            EXPECT_EQ(store->persistenceError()->kind(), LearningPersistenceError::Kind::CorruptManifestQuarantined);
        }
        EXPECT_TRUE(TypeParam::change(*store, 100).ok()) << bytes.toStdString();
    }
}
