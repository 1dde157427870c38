// The row actions of the desk. Until the open-table and checkout dialogs exist, both
// report that the command is not available.
#include "common/deskcontext.h"
#include "common/messages.h"
#include "tables/rowactions.h"

namespace lanvira::ui {
namespace {

class UnavailableRowActions final : public RowActions {
public:
    bool openTable(QWidget *parent, const BoardRow &) override
    {
        warn(parent, QStringLiteral("开台功能尚未提供。"));
        return false;
    }
    bool checkout(QWidget *parent, const BoardRow &, bool) override
    {
        warn(parent, QStringLiteral("结账功能尚未提供。"));
        return false;
    }
};

} // namespace

std::unique_ptr<RowActions> createRowActions(DeskContext &)
{
    return std::make_unique<UnavailableRowActions>();
}

} // namespace lanvira::ui
