// The row actions of the desk: the open-table dialog for an idle row, the card swipe (when
// asked for) and the checkout window for a running one.
#include "checkout/checkoutdialog.h"
#include "checkout/opentabledialog.h"
#include "checkout/swipedialog.h"
#include "common/deskcontext.h"
#include "common/messages.h"
#include "tables/rowactions.h"

namespace lanvira::ui {
namespace {

class DeskRowActions final : public RowActions {
public:
    explicit DeskRowActions(DeskContext &context) : ctx_(context) {}

    bool openTable(QWidget *parent, const BoardRow &row) override
    {
        TToSaleF dialog(ctx_, row, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    bool checkout(QWidget *parent, const BoardRow &row, bool swipeFirst) override
    {
        BoardRow checkedOut = row;
        if (swipeFirst) {
            TSwipeF swipe(ctx_, row, parent);
            if (swipe.exec() != QDialog::Accepted)
                return false;
            checkedOut.memberCard = swipe.card();
            checkedOut.memberClass = swipe.memberClass();
        }
        TToPayF dialog(ctx_, checkedOut, parent);
        if (!dialog.billReady()) {
            warn(parent, dialog.billError());
            return false;
        }
        return dialog.exec() == QDialog::Accepted;
    }

private:
    DeskContext &ctx_;
};

} // namespace

std::unique_ptr<RowActions> createRowActions(DeskContext &context)
{
    return std::make_unique<DeskRowActions>(context);
}

} // namespace lanvira::ui
