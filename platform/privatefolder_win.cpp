// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/privatefolder.h"

#include "platform/widepath_win.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <memory>
#include <string>
#include <vector>

namespace platform {
namespace {

// The token's user and the owner it gives new objects; the two differ for an
// elevated administrator, whose folders belong to the Administrators group.
struct TokenIdentity
{
    // Each buffer holds its own copy of a SID and is empty when that SID could not be read.
    std::vector<unsigned char> user;
    std::vector<unsigned char> owner;
};

std::vector<unsigned char> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind)
{
    // The first call has no buffer and serves only to report the size needed; the second fills a
    // buffer of that size. A size of 0 or a failed second call gives an empty vector.
    DWORD size = 0;
    ::GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, kind, buffer.data(), size, &size))
        buffer.clear();
    return buffer;
}

std::vector<unsigned char> copySid(PSID sid)
{
    std::vector<unsigned char> copy;
    if (sid && ::IsValidSid(sid)) {
        copy.resize(::GetLengthSid(sid));
        ::CopySid(static_cast<DWORD>(copy.size()), copy.data(), sid);
    }
    return copy;
}

TokenIdentity currentIdentity()
{
    TokenIdentity identity;
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return identity;
    const std::vector<unsigned char> user = tokenInformation(token, TokenUser);
    // The Sid pointer leads into the `user` buffer, which dies with this function, so the SID
    // itself is copied out. If this query fails, the owner is still tried.
    if (!user.empty())
        identity.user = copySid(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    const std::vector<unsigned char> owner = tokenInformation(token, TokenOwner);
    if (!owner.empty())
        identity.owner = copySid(reinterpret_cast<const TOKEN_OWNER*>(owner.data())->Owner);
    ::CloseHandle(token);
    return identity;
}

// False for a null SID or an empty copy, so an identity that could not be read never counts as a
// match.
bool sameSid(PSID sid, const std::vector<unsigned char>& known)
{
    return sid && !known.empty() && ::EqualSid(sid, const_cast<unsigned char*>(known.data()));
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    return ::IsWellKnownSid(sid, type) != FALSE;
}

// Deleter for the descriptors of GetNamedSecurityInfoW, which are released with LocalFree.
struct LocalMemory
{
    void operator()(void* memory) const { ::LocalFree(memory); }
};

} // namespace

// Gives the user's SID in its string form, which begins with "S-1-", or an empty string when it
// cannot be read or converted.
std::string currentUserId()
{
    const TokenIdentity identity = currentIdentity();
    if (identity.user.empty())
        return std::string();
    LPSTR text = nullptr;
    if (!::ConvertSidToStringSidA(const_cast<unsigned char*>(identity.user.data()), &text))
        return std::string();
    std::string id(text);
    ::LocalFree(text);
    return id;
}

bool ownedByCurrentUser(const std::string& path)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetNamedSecurityInfoW(widePath(path).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    // `owner` points into the descriptor, so this must live until the comparisons below are done.
    const std::unique_ptr<void, LocalMemory> release(descriptor);
    const TokenIdentity identity = currentIdentity();
    return sameSid(owner, identity.user) || sameSid(owner, identity.owner);
}

// The user's own profile folders admit the user, the system and the
// administrators; any other entry that grants access lets someone else in.
PrivateFolderRefusal checkPrivateFolder(const std::string& path, int* systemError)
{
    const std::wstring wide = widePath(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (systemError)
            *systemError = static_cast<int>(::GetLastError());
        return PrivateFolderRefusal::CannotCreate;
    }
    // The attributes describe a link itself, not its target, so a junction or symbolic link to a
    // folder carries the reparse flag and is refused here.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return PrivateFolderRefusal::NotAFolder;

    PSID owner = nullptr;
    PACL access = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = ::GetNamedSecurityInfoW(wide.c_str(), SE_FILE_OBJECT,
                                               OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                               nullptr, &access, nullptr, &descriptor);
    // The error code is the return value itself here, so GetLastError is not asked.
    if (read != ERROR_SUCCESS) {
        if (systemError)
            *systemError = static_cast<int>(read);
        return PrivateFolderRefusal::CannotCreate;
    }
    const std::unique_ptr<void, LocalMemory> release(descriptor);
    const TokenIdentity identity = currentIdentity();
    // Ownership matters whatever the entries say, because an owner can ordinarily rewrite the
    // access list. An identity that could not be read also ends here.
    if (!sameSid(owner, identity.user) && !sameSid(owner, identity.owner))
        return PrivateFolderRefusal::OtherOwner;
    // No access list at all lets everyone in.
    if (!access)
        return PrivateFolderRefusal::OpenToOthers;
    // An empty list is not a missing one: it grants nobody access, so the loop does not run and
    // the folder passes.
    for (DWORD index = 0; index < access->AceCount; ++index) {
        void* entry = nullptr;
        if (!::GetAce(access, index, &entry))
            return PrivateFolderRefusal::OpenToOthers;
        const auto* header = static_cast<const ACE_HEADER*>(entry);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        // SidStart is the first DWORD of a SID stored inline at the end of the entry; its address
        // serves as the SID pointer.
        PSID grantee = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
        // The access mask plays no part: an entry for Everyone is refused even if it only allows
        // reading. Creator Owner is a placeholder that inheritance replaces with the owner of the
        // new object.
        if (sameSid(grantee, identity.user) || sameSid(grantee, identity.owner) ||
            isWellKnown(grantee, WinLocalSystemSid) || isWellKnown(grantee, WinBuiltinAdministratorsSid) ||
            isWellKnown(grantee, WinCreatorOwnerSid))
            continue;
        return PrivateFolderRefusal::OpenToOthers;
    }
    return PrivateFolderRefusal::None;
}

// A new folder takes the access list of its parent, which in the user's
// profile admits the user alone; what is found is checked like what is made.
PrivateFolderRefusal makePrivateFolder(const std::string& path, int* systemError)
{
    if (!::CreateDirectoryW(widePath(path).c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        // The existing name may belong to a plain file, which the check below answers with
        // NotAFolder. A missing parent is another error and ends in CannotCreate, since only the
        // last path component is created.
        if (error != ERROR_ALREADY_EXISTS) {
            if (systemError)
                *systemError = static_cast<int>(error);
            return PrivateFolderRefusal::CannotCreate;
        }
    }
    return checkPrivateFolder(path, systemError);
}

} // namespace platform
