// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow/customlistwidgetitem.h"

#include "dialogs/dialogframe.h"

#include <QCoreApplication>
#include <QIcon>
#include <QJsonObject>
#include <QListWidget>

#include <utility>

namespace {

// Two icons shared by every row. A QIcon made from a file name decodes the
// image when it is made, which would cost a decode per row in a large vault.
// They are dropped with the application object, before the pixmaps'
// backing platform goes away.
QIcon* sharedIcons = nullptr;

void dropSharedIcons()
{
    delete[] sharedIcons;
    sharedIcons = nullptr;
}

// The selected row shows the pin in its own colours rather than the style's
// tint, which muddies it on the highlight.
QIcon loadPinIcon(const QString& path)
{
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal);
    icon.addFile(path, QSize(), QIcon::Selected);
    return icon;
}

const QIcon& pinIcon(bool pinned)
{
    if (!sharedIcons) {
        sharedIcons = new QIcon[2]{loadPinIcon(QStringLiteral(":/quillmarte/icons/nopin.png")),
                                   loadPinIcon(QStringLiteral(":/quillmarte/icons/pin.png"))};
        qAddPostRoutine(dropSharedIcons);
    }
    return sharedIcons[pinned ? 1 : 0];
}

} // namespace

CustomListWidgetItem::CustomListWidgetItem(EntryRecordPointer entry) : m_entry(std::move(entry)) {}

CustomListWidgetItem::~CustomListWidgetItem() = default;

QVariant CustomListWidgetItem::data(int role) const
{
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_entry->entryText(EntryRecord::Field::Title);
    case Qt::DecorationRole:
        return pinIcon(isPinned());
    // The pin is only an icon; a screen reader says it in words. A row
    // without a title would otherwise have no name at all.
    case Qt::AccessibleDescriptionRole:
        if (isPinned())
            return QCoreApplication::translate("CustomListWidgetItem", "Pinned");
        return QVariant();
    case Qt::AccessibleTextRole:
        if (m_entry->entryText(EntryRecord::Field::Title).isEmpty())
            return DialogFrame::untitledEntryName();
        return QVariant();
    default:
        return QListWidgetItem::data(role);
    }
}

CustomListWidgetItem* visibleSelectedItem(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty() || selected.first()->isHidden())
        return nullptr;
    return dynamic_cast<CustomListWidgetItem*>(selected.first());
}

CustomListWidgetItem* rowOfRecord(const QListWidget* list, const EntryRecord& entry)
{
    for (int row = 0; row < list->count(); ++row) {
        auto* item = dynamic_cast<CustomListWidgetItem*>(list->item(row));
        if (item && &item->entry() == &entry)
            return item;
    }
    return nullptr;
}

void selectRow(QListWidget* list, CustomListWidgetItem* item)
{
    list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    list->scrollToItem(item);
}

QString oneTimeCodeSetting(const EntryRecord& entry)
{
    const QJsonObject* others = entry.otherMembers();
    if (!others || entry.nonObject())
        return {};
    return others->value(Entry::otpKey()).toString();
}
