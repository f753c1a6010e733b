// Resource numbers of the embedded certificates (shared with the resource script).
#pragma once
#define kRootCertificate1 301
#define kRootCertificate2 302
#define kRootCertificate3 303
#define kRootCertificate4 304
#define kRootCertificate5 305
