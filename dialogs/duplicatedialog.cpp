#include "dialogs/duplicatedialog.h"

#include "dialogs/addnewentry.h"
#include "ui_duplicatedialog.h"
#include "vault/database.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QJsonObject>

CustomQTableWidgetItem::CustomQTableWidgetItem(const QString& text, const QString& id)
    : QTableWidgetItem(text), m_id(id)
{
}

CustomQTableWidgetItem::~CustomQTableWidgetItem() = default;

QVector<DuplicatePair> findDuplicatePairs(const QJsonArray& entries)
{
    const qsizetype count = entries.size();
    QVector<QString> titles(count);
    QVector<QString> ids(count);
    // Each entry's group of equal passwords (ascending indices) and its
    // place in it.
    QVector<QVector<qsizetype>> groups;
    QVector<qsizetype> groupOf(count);
    QVector<qsizetype> placeInGroup(count);
    QHash<QString, qsizetype> groupOfPassword;
    groupOfPassword.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        titles[i] = entry.value(QLatin1String("title")).toString();
        ids[i] = entry.value(QLatin1String("ID")).toString();
        const QString password = entry.value(QLatin1String("password")).toString();
        auto found = groupOfPassword.constFind(password);
        if (found == groupOfPassword.constEnd()) {
            found = groupOfPassword.insert(password, groups.size());
            groups.append(QVector<qsizetype>());
        }
        groupOf[i] = found.value();
        placeInGroup[i] = groups[found.value()].size();
        groups[found.value()].append(i);
    }

    // Walking the entries in order and, for each, the later members of its
    // group gives the pairs in the order of the pairwise comparison without
    // sorting them.
    QVector<DuplicatePair> pairs;
    for (qsizetype i = 0; i < count; ++i) {
        const QVector<qsizetype>& group = groups.at(groupOf[i]);
        for (qsizetype k = placeInGroup[i] + 1; k < group.size(); ++k) {
            const qsizetype j = group.at(k);
            if (titles[i] != titles[j])
                pairs.append({titles[i], ids[i], titles[j], ids[j]});
        }
    }
    return pairs;
}

DuplicateDialog::DuplicateDialog(QWidget* parent, Database* database, QSettings* settings)
    : QDialog(parent), ui(std::make_unique<Ui::DialogDuplicates>()), database(database), settings(settings)
{
    ui->setupUi(this);

    // The close button has a hint of its own on X11; on Windows it goes with
    // the system menu.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowFlags(windowFlags() & ~(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint));
    setFixedSize(size());
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    connect(ui->okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->tableWidget, &QTableWidget::itemDoubleClicked, this, &DuplicateDialog::cellDoubleClicked);

    searchDuplicates();
}

DuplicateDialog::~DuplicateDialog() = default;

void DuplicateDialog::searchDuplicates()
{
    ui->tableWidget->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const QVector<DuplicatePair> pairs = findDuplicatePairs(database->entries());
    const int rows = static_cast<int>(pairs.size());
    ui->tableWidget->setColumnCount(2);
    ui->tableWidget->setRowCount(rows);
    ui->labelInfo->setText(rows == 0 ? QStringLiteral("No duplicates found.")
                                     : QStringLiteral("Same passwords reused ") + QString::number(rows) +
                                           (rows == 1 ? QStringLiteral(" time") : QStringLiteral(" times")));
    for (int row = 0; row < rows; ++row) {
        const DuplicatePair& pair = pairs.at(row);
        ui->tableWidget->setItem(row, 0, new CustomQTableWidgetItem(pair.firstTitle, pair.firstId));
        ui->tableWidget->setItem(row, 1, new CustomQTableWidgetItem(pair.secondTitle, pair.secondId));
    }

    QApplication::restoreOverrideCursor();
}

void DuplicateDialog::cellDoubleClicked(QTableWidgetItem* item)
{
    const auto* cell = dynamic_cast<CustomQTableWidgetItem*>(item);
    if (!cell)
        return;
    const QString id = cell->id();
    AddNewEntry editor(QStringLiteral("Edit Entry"), true, database->findEntry(id), settings, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    database->removeEntry(id);
    database->addEntry(editor.GetTitle(), editor.GetUsername(), editor.GetPassword(), editor.GetUrl(),
                       editor.GetNotes(), editor.GetPinned(), id);
    changed = true;
    searchDuplicates();
}
