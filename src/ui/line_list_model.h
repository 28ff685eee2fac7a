#pragma once
// A Qt list model over one of the document's line lists. The list tells the model of each
// change, so a command that touches three lines of a long list repaints three rows.
#include "model/line_list.h"

#include <QAbstractListModel>
#include <QColor>

class LineListModel : public QAbstractListModel, private sonorak::LineListObserver {
    Q_OBJECT
public:
    LineListModel(sonorak::LineList& list, QObject* parent = nullptr);
    ~LineListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The user toggled the check box of `row`; the mark is already set.
    void markToggled(int row);
    // The list's selection changed from the core.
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

    sonorak::LineList& m_list;
};
