// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>

// Looks every 10 ms for a visible modal widget, so a dialog can be answered while its own event
// loop holds up the caller. poll() records the box's text or the window title first, then calls
// the answer function or clicks a default button.
ModalAnswerer::ModalAnswerer(Answer answer) : m_answer(std::move(answer))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start(10);
}

void ModalAnswerer::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box)
        m_texts << box->text();
    else
        m_texts << modal->windowTitle();
    if (m_answer) {
        m_answer(modal);
        return;
    }
    // Without an answer function, other dialogs are recorded but left open.
    if (box) {
        QAbstractButton* button = box->button(QMessageBox::Ok);
        if (!button)
            button = box->button(QMessageBox::Yes);
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            button->click();
    }
}
