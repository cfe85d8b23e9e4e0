// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answers modal dialogs from a timer while it lives: each modal widget that
// appears is handed to the answer function (by default: a message box gets
// its OK, Yes or first button clicked). The texts of the message boxes seen
// are kept for the test to check.
class ModalAnswerer : public QObject
{
public:
    using Answer = std::function<void(QWidget* modal)>;

    explicit ModalAnswerer(Answer answer = {});

    int count() const { return m_texts.size(); }
    const QStringList& texts() const { return m_texts; }

private:
    void poll();

    Answer m_answer;
    QStringList m_texts;
    QWidget* m_lastAnswered = nullptr;
    QTimer m_timer;
};
