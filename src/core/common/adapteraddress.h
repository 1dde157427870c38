// The workstation's network adapter addresses, used to bind a PC to a cashier station.
#pragma once

#include <QString>

namespace lanvira {

// Every adapter's hardware address as lower-case hex bytes joined by "-", adapters
// joined by ";" (no trailing ";"). Loopback and address-less adapters are left out.
QString adapterAddressText();

} // namespace lanvira
