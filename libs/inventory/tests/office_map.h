// The network the inventory tests browse, as a network map.
#pragma once

namespace cvd::inventory::testing {

// Two domains with computers of several kinds, an empty domain, a computer without an
// address, a computer that belongs to no domain and a name that is no computer.
inline constexpr const char* kOfficeMap = R"([domain SALES]
comment = Sales floor

[domain LAB]

[domain EMPTY]

[computer host1]
domain = SALES
platform = 500
version = 5.1
type = workstation | nt
comment = Reception desk
address = 192.0.2.10

[computer FILES]
domain = SALES
platform = 500
version = 5.0
type = workstation | server | server_nt | nt
comment = File server
address = 192.0.2.20
registry-version = 5.2

[computer OLDBOX]
domain = LAB
platform = 400
version = 4.0
type = workstation
address = 10.0.5.7
registry-version = 4.10

[computer GHOST]
domain = LAB
platform = 500
version = 5.0

[computer LONER]
platform = 500
version = 4.0
type = workstation | nt | cluster_nt
address = 192.0.2.30

[share \\FILES\Docs]
type = disk
remark = Documents
path = /srv/docs
max-uses = 10
current-uses = 2

[share \\FILES\Print Room]
type = print | special
remark = Second floor

[names]
printer1 = 192.0.2.50
)";

}  // namespace cvd::inventory::testing
