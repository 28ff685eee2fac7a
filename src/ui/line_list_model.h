#pragma once
// A Qt list model over one of the document's line lists. The list tells the model of each
// change, so a command that touches three lines of a long list repaints three rows. The model
// only shows the list: its selection, marks and colour are read from the list, never kept here.
#include "model/line_list.h"

#include <QAbstractListModel>
#include <QColor>

class LineListModel : public QAbstractListModel, private sonorak::LineListObserver {
    Q_OBJECT
public:
    // True on the list's selected line.
    static constexpr int SelectedRole = Qt::UserRole + 1;
    // The characters of a line a row shows: a longer line (a file of one line of a megabyte)
    // shows its start and "…", so that laying out its row costs what a note line costs. The
    // list keeps the whole line.
    static constexpr int kShownCharacters = 256;

    // With `notes`, note lines the chip cannot play show in their own colour, with a tool tip
    // that says why.
    explicit LineListModel(sonorak::LineList& list, bool notes = false, QObject* parent = nullptr);
    ~LineListModel() override;

    const sonorak::LineList& list() const { return m_list; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The list's selected line is now `row` (-1: none).
    void selectionMoved(int row);
    void colourChanged(sonorak::Background colour);

private:
    void beginInsert(int first, int count) override;
    void endInsert() override;
    void beginRemove(int first, int count) override;
    void endRemove() override;
    void beginReset() override;
    void endReset() override;
    void linesChanged(int first, int last) override;
    void selectionChanged(int index) override;
    void backgroundChanged(sonorak::Background colour) override;
    void repaintRow(int row);

    sonorak::LineList& m_list;
    bool m_notes;
    int m_shownSelection = -1; // the row last painted as selected
};
