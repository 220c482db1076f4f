#pragma once

// The access the member gave to one kind of item. Only full access lets the program read.
enum class AuthorizationStatus
{
    notDetermined,
    restricted,
    denied,
    fullAccess,
    writeOnly
};
