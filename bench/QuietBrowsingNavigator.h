#pragma once

// QuietBrowsingNavigator: the navigator a benchmark hands its browsing screens. It opens nothing,
// so the figures are the screen's own.

#include "screens/Navigator.h"

namespace bench {

class QuietBrowsingNavigator final : public screens::Navigator
{
public:
    QWidget *lernitPage(const screens::LernitPageRequest &) override { return nullptr; }
    QDialog *presentAccount(QWidget *) override { return nullptr; }
    bool hasSidebar() const override { return false; }
    void toggleSidebar() override { }
};

} // namespace bench
