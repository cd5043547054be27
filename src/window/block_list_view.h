#pragma once
// How the dictionary tab shows a block list: a model that reads the rows from the dictionary
// on demand (no copy of a list of any length) and a delegate that makes the blanks at either
// end of an entry visible.
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <cstdint>

#include "dictionary/dictionary.h"

namespace vocarta::window {

// One block list shown without copying: rows are read from the dictionary on demand.
class BlockListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    BlockListModel(dictionary::Dictionary& dict, int block, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Resets the view when the block changed since the last call.
    void sync();

  private:
    dictionary::Dictionary& m_dict;
    int m_block;
    std::uint64_t m_generation = ~std::uint64_t{0};
    int m_rows = 0;
};

// Draws an entry with the spaces at either end as faint dots, so that "кот= ко<т" and
// " кот= ко<т " can be told apart; the view's font is monospace so the dots take a space's room.
class EntryDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace vocarta::window
