/*
 * Feeds one dictionary block to a Qt list view and paints its entries with the outer blanks
 * marked. The model holds just a row count and the block's generation, so after a change to the
 * dictionary sync() has to be called before the view shows the new rows. The delegate lets the
 * style draw the item without text, then draws the text itself in three parts.
 */
#include "window/block_list_view.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <climits>

#include "text/cp1251.h"
#include "window/widget_helpers.h"

namespace vocarta::window {

namespace vd = vocarta::dictionary;

BlockListModel::BlockListModel(vd::Dictionary& dict, int block, QObject* parent)
    : QAbstractListModel(parent), m_dict(dict), m_block(block) {
    // m_generation starts with all bits set, so this first call differs from the block's
    // generation and loads the row count.
    sync();
}

int BlockListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

QVariant BlockListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows) return {};
    if (role != Qt::DisplayRole) return {};
    return q(text::cp1251ToUtf8(m_dict.block(m_block).at(static_cast<std::size_t>(index.row()))));
}

void BlockListModel::sync() {
    const auto g = m_dict.block(m_block).generation();
    if (g == m_generation) return;
    beginResetModel();
    m_generation = g;
    // Qt numbers rows with int, so a longer block is cut off at INT_MAX rows.
    m_rows = static_cast<int>(std::min<std::size_t>(m_dict.block(m_block).count(), INT_MAX));
    endResetModel();
}

void EntryDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // Without text the style paints just the background, selection and focus; otherwise the entry
    // would be drawn twice.
    opt.text.clear();
    QStyle* st = opt.widget ? opt.widget->style() : QApplication::style();
    st->drawControl(QStyle::CE_ItemViewItem, &opt, p, opt.widget);
    const QRect r = st->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);

    // An entry of three spaces gives lead 3 and trail 0, because the second loop stops at size -
    // lead; no blank is counted twice.
    qsizetype lead = 0, trail = 0;
    while (lead < text.size() && text[lead] == QLatin1Char(' ')) ++lead;
    while (trail < text.size() - lead && text[text.size() - 1 - trail] == QLatin1Char(' ')) ++trail;
    const QColor ink = (opt.state & QStyle::State_Selected)
                           ? opt.palette.color(QPalette::HighlightedText)
                           : opt.palette.color(QPalette::Text);
    QColor faint = ink;
    faint.setAlphaF(0.35f);
    const QFontMetrics fm(opt.font);
    int x = r.left() + 2;
    p->save();
    p->setFont(opt.font);
    auto part = [&](const QString& s, const QColor& c) {
        if (s.isEmpty()) return;
        p->setPen(c);
        p->drawText(QRect(x, r.top(), std::max(0, r.right() - x), r.height()),
                    Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, s);
        x += fm.horizontalAdvance(s);
    };
    part(QString(lead, QChar(0x00B7)), faint);
    part(text.mid(lead, text.size() - lead - trail), ink);
    part(QString(trail, QChar(0x00B7)), faint);
    p->restore();
}

}  // namespace vocarta::window
