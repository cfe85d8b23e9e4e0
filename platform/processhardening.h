#pragma once

// Keeps the process's memory, and the secrets in it, away from other
// processes of the user and out of core files. Qt-free.
namespace platform {

// Call once at start-up after the desktop services that identify the program
// by its process (the theme read) have answered.
void hardenProcess();

} // namespace platform
