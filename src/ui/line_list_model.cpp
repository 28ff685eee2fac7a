#include "line_list_model.h"

#include "model/note_range.h"

using sonorak::Background;

LineListModel::LineListModel(sonorak::LineList& list, bool notes, QObject* parent)
    : QAbstractListModel(parent), m_list(list), m_notes(notes), m_shownSelection(list.selected())
{
    m_list.setObserver(this);
}

LineListModel::~LineListModel()
{
    m_list.setObserver(nullptr);
}

int LineListModel::rowCount(const QModelIndex& parent) const
{
    // A line has no children, so a valid parent gets none.
    return parent.isValid() ? 0 : m_list.count();
}

QVariant LineListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_list.count())
        return {};
    if (role == Qt::DisplayRole) {
        // Lines are bytes; the window shows them as Latin-1.
        const std::string_view line = m_list.at(index.row());
        if (line.size() > static_cast<std::size_t>(kShownCharacters))
            return QString::fromLatin1(line.data(), kShownCharacters) + QChar(0x2026);
        return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    }
    if (role == Qt::CheckStateRole && m_list.checkable())
        return m_list.mark(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role == SelectedRole)
        return index.row() == m_list.selected();
    if (m_notes && (role == Qt::ForegroundRole || role == Qt::ToolTipRole)) {
        // The tone register holds 10 bits: longer periods wrap and sound far too high.
        const std::string_view line = m_list.at(index.row());
        if (!sonorak::IsUnplayableNote(line))
            return {};
        if (role == Qt::ForegroundRole)
            return QColor(200, 0, 0);
        return QString::fromUtf8(sonorak::UnplayableNoteTip(line).c_str());
    }
    return {};
}

Qt::ItemFlags LineListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (m_list.checkable())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void LineListModel::beginInsert(int first, int count)
{
    // Qt wants the last row itself: 3 lines inserted at 5 are announced as 5 to 7. The count must
    // be at least 1, or the range would end before it starts.
    beginInsertRows(QModelIndex(), first, first + count - 1);
}

void LineListModel::endInsert()
{
    endInsertRows();
}

void LineListModel::beginRemove(int first, int count)
{
    beginRemoveRows(QModelIndex(), first, first + count - 1);
}

void LineListModel::endRemove()
{
    endRemoveRows();
}

void LineListModel::beginReset()
{
    beginResetModel();
}

void LineListModel::endReset()
{
    // Taken over before the views hear of the reset, so that the next selection move repaints the
    // right old row.
    m_shownSelection = m_list.selected();
    endResetModel();
}

void LineListModel::linesChanged(int first, int last)
{
    emit dataChanged(index(first), index(last));
}

void LineListModel::selectionChanged(int row)
{
    repaintRow(m_shownSelection);
    m_shownSelection = row;
    repaintRow(row);
    emit selectionMoved(row);
}

void LineListModel::repaintRow(int row)
{
    // Skips -1, which means no selection, and a remembered row past the end of a shortened list.
    if (row >= 0 && row < m_list.count())
        emit dataChanged(index(row), index(row), {SelectedRole});
}

void LineListModel::backgroundChanged(Background colour)
{
    emit colourChanged(colour);
}
