#pragma once

// The rows of a report-view list, each kept as one UTF-8 text with its cells separated by
// null characters. New rows are announced to the view in one batch when the program returns
// to the event loop, so filling a large list costs the view one update.

#include <QAbstractTableModel>
#include <QStringList>
#include <string>
#include <vector>

class ListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ListModel(QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    int insertColumn(int column, const QString& heading);
    int itemCount() const;
    int insertItem(int row, const std::string& text);
    bool setItemText(int row, int column, const std::string& text);
    std::string itemText(int row, int column) const;
    void deleteAllItems();

private:
    void scheduleAnnouncement();
    void announcePending();

    QStringList m_headings;
    std::vector<std::string> m_rows;
    int m_announced = 0;
    bool m_announcementScheduled = false;
};
