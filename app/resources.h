#pragma once

// Registers the compiled-in icons and style sheet. The resources live in a
// static library, so the program and the tests call this once at start-up.
void initResources();
