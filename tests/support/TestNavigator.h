#pragma once

// TestNavigator: the Navigator screens get in tests. It records what was opened: a Lernit page is
// a plain widget named "lernit-page-<id>", the account sheet only a count (nothing is presented),
// and the window has no sidebar.

#include "screens/Navigator.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace test {

class TestNavigator final : public screens::Navigator
{
public:
    QWidget *lernitPage(const screens::LernitPageRequest &request) override
    {
        requests.append(request);
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("lernit-page-") + QString::number(request.lernit.id()));
        return page;
    }

    QDialog *presentAccount(QWidget *) override
    {
        ++accountSheets;
        return nullptr;
    }

    bool hasSidebar() const override { return false; }
    void toggleSidebar() override { }

    QList<screens::LernitPageRequest> requests;
    int accountSheets = 0;
};

} // namespace test
