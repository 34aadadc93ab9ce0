// Preloaded into snmptrapd (LD_PRELOAD) for the benchmark's second peer: TCP wrappers' access
// check answered "allow" without reading /etc/hosts.allow and /etc/hosts.deny, so that the
// peer's figure is what snmptrapd does per trap without that check. Debian's snmptrapd calls
// hosts_ctl for every trap; hosts_access is what hosts_ctl and other callers end in.
struct request_info;

extern "C" {

__attribute__((visibility("default"))) int hosts_ctl(char*, char*, char*, char*) { return 1; }

__attribute__((visibility("default"))) int hosts_access(struct request_info*) { return 1; }
}
