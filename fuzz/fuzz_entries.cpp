// Arbitrary bytes taken as decrypted vault content: parsed into the store of
// a main window the way loading a vault does, the entry list filled from it,
// each row's entry looked up by its ID, the search run and the duplicate
// password report filled.

#include "fuzz/fuzzenvironment.h"
#include "fuzz/windowfixture.h"

#include "ui_quillmarte.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzenv::windowFixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray plaintext(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fuzzenv::WindowFixture& fixture = fuzzenv::windowFixture();
    Quillmarte& window = fixture.mainWindow();
    window.entryStore().setEntriesFromPlaintext(plaintext);
    window.populateEntryList();
    fixture.readBack();
    return 0;
}
