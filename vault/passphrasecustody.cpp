#include "vault/passphrasecustody.h"

PassphraseCustody::~PassphraseCustody() {}
quint32 PassphraseCustody::blockSizeFor(qsizetype) { return 0; }
bool PassphraseCustody::setPassphrase(const QString&) { return true; }
bool PassphraseCustody::protect() { return true; }
const char16_t* PassphraseCustody::unprotect(bool* ok) { *ok = true; return m_buffer; }
void PassphraseCustody::release() {}
