#pragma once

#include <QDialog>
#include <QJsonArray>
#include <QString>
#include <QTableWidgetItem>
#include <QVector>

#include <memory>

class Database;
class QSettings;

namespace Ui {
class DialogDuplicates;
}

// A cell of the report: shows an entry's title and remembers its ID.
class CustomQTableWidgetItem : public QTableWidgetItem
{
public:
    CustomQTableWidgetItem(const QString& text, const QString& id);
    ~CustomQTableWidgetItem() override;

    QString id() const { return m_id; }

private:
    QString m_id;
};

// Two entries that share a password under different titles; "first" is the
// one earlier in the store.
struct DuplicatePair
{
    QString firstTitle;
    QString firstId;
    QString secondTitle;
    QString secondId;

    bool operator==(const DuplicatePair& other) const
    {
        return firstTitle == other.firstTitle && firstId == other.firstId &&
               secondTitle == other.secondTitle && secondId == other.secondId;
    }
};

// Every pair (i < j) of entries with equal passwords and different titles, in
// the order i ascending, then j ascending. Entries are grouped by password
// first, so the work grows with entries plus pairs.
QVector<DuplicatePair> findDuplicatePairs(const QJsonArray& entries);

// The report of reused passwords. Edits go to the store at once; the caller
// saves after the dialog closed when entriesChanged() says so.
class DuplicateDialog : public QDialog
{
    Q_OBJECT

public:
    DuplicateDialog(QWidget* parent, Database* database, QSettings* settings);
    ~DuplicateDialog() override;

    void searchDuplicates();
    bool entriesChanged() const { return changed; }

public slots:
    void cellDoubleClicked(QTableWidgetItem* item);

private:
    std::unique_ptr<Ui::DialogDuplicates> ui;
    Database* database;
    QSettings* settings;
    bool changed = false;
};
