// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/interruptwait.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {

// The event the console's handler sets, and what it was set for.
std::atomic<HANDLE> stopEvent{nullptr};
std::atomic<bool> interrupted{false};

BOOL WINAPI stopWaiting(DWORD kind)
{
    const HANDLE event = stopEvent.load();
    if (!event)
        return FALSE;
    interrupted = kind == CTRL_C_EVENT || kind == CTRL_BREAK_EVENT;
    ::SetEvent(event);
    // Handled: the wait ends and the program tidies up. Closing the console
    // still ends the program once the handler returns.
    return TRUE;
}

} // namespace

WaitEnd waitUnlessInterrupted(std::int64_t milliseconds)
{
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event) {
        ::Sleep(DWORD(milliseconds));
        return WaitEnd::TimedOut;
    }
    stopEvent = event;
    interrupted = false;
    ::SetConsoleCtrlHandler(stopWaiting, TRUE);
    WaitEnd end = WaitEnd::TimedOut;
    const ULONGLONG deadline = ::GetTickCount64() + ULONGLONG(milliseconds);
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            break;
        const ULONGLONG left = deadline - now;
        const DWORD piece = left < 86400000ULL ? DWORD(left) : DWORD(86400000);
        if (::WaitForSingleObject(event, piece) == WAIT_OBJECT_0) {
            end = interrupted ? WaitEnd::Interrupted : WaitEnd::Terminated;
            break;
        }
    }
    ::SetConsoleCtrlHandler(stopWaiting, FALSE);
    stopEvent = nullptr;
    ::CloseHandle(event);
    return end;
}

} // namespace platform
