// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/lockclose.h"

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

const QString markerName = QStringLiteral("quillmarte_lockclose");

// Lives as the dialog's child and carries what a lock does with it.
class LockCloseMarker final : public QObject
{
public:
    LockCloseMarker(QDialog* dialog, std::function<void()> wipe) : QObject(dialog), wipe(std::move(wipe))
    {
        setObjectName(markerName);
    }

    std::function<void()> keep;
    std::function<void()> wipe;
};

// The marker has no meta-object of its own, so it is found by its name.
QList<LockCloseMarker*> markersUnder(const QObject* top, Qt::FindChildOptions options)
{
    QList<LockCloseMarker*> markers;
    for (QObject* child : top->findChildren<QObject*>(markerName, options)) {
        if (auto* marker = dynamic_cast<LockCloseMarker*>(child))
            markers.append(marker);
    }
    return markers;
}

int depth(const QObject* object)
{
    int levels = 0;
    for (; object; object = object->parent())
        ++levels;
    return levels;
}

} // namespace

namespace LockClose {

void mark(QDialog* dialog, std::function<void()> wipe)
{
    new LockCloseMarker(dialog, std::move(wipe));
}

void keepAtLock(QDialog* dialog, std::function<void()> keep)
{
    const QList<LockCloseMarker*> markers = markersUnder(dialog, Qt::FindDirectChildrenOnly);
    if (!markers.isEmpty())
        markers.first()->keep = std::move(keep);
}

int closeAll(QWidget* window)
{
    std::vector<QPointer<LockCloseMarker>> open;
    for (LockCloseMarker* marker : markersUnder(window, Qt::FindChildrenRecursively)) {
        if (static_cast<QDialog*>(marker->parent())->isVisible())
            open.emplace_back(marker);
    }
    std::stable_sort(open.begin(), open.end(),
                     [](const auto& a, const auto& b) { return depth(a.data()) > depth(b.data()); });
    int closed = 0;
    for (const QPointer<LockCloseMarker>& marker : open) {
        // A keep step that ran an event loop may have ended a dialog already.
        if (!marker)
            continue;
        auto* dialog = static_cast<QDialog*>(marker->parent());
        if (marker->keep)
            marker->keep();
        if (marker->wipe)
            marker->wipe();
        dialog->reject();
        ++closed;
    }
    return closed;
}

} // namespace LockClose
