// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sync/sshsync.h"

class QWidget;

// The question a synchronisation asks about a server key the user's
// known-hosts file does not hold, as a box over `parent`, or over the modal
// dialog that shows when it is asked.
SshSync::TrustHostKey hostKeyQuestion(QWidget* parent);
