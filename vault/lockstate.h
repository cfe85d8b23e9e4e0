// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the vault is locked. Only the unlock and lock cycle writes it; the
// automatic-lock filters read it.
class LockState
{
public:
    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }

private:
    bool m_locked = true;
};
