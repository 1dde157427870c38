// The dialogs a board row leads to once the board's own checks have passed (opening a
// table, checking it out). The board calls them through this interface; the checkout
// part of the desk provides them.
#pragma once

#include "tables/board.h"

#include <QWidget>
#include <memory>

namespace lanvira::ui {

struct DeskContext;

class RowActions {
public:
    virtual ~RowActions() = default;
    // The open-table dialog for an idle row; true when the table was opened.
    virtual bool openTable(QWidget *parent, const BoardRow &row) = 0;
    // The checkout dialog for a running row; `swipeFirst` when the operator chose to swipe
    // a card first. True when the bill was settled.
    virtual bool checkout(QWidget *parent, const BoardRow &row, bool swipeFirst) = 0;
};

// The desk's row actions (defined with the checkout dialogs).
std::unique_ptr<RowActions> createRowActions(DeskContext &context);

} // namespace lanvira::ui
