// The flat exports of libtrapsink.so, for programs that link the library at build time (the
// receiver host). Programs that bind it by name use the same names with dlsym.
#pragma once

#include "receiver/core/trapsink.h"

extern "C" {

int QwrxStartRxer(char* installDir);
int QwrxStopRxer();
int QwrxSetQww(int flag);
int QwrxSetKxw(int flag);
int QwrxSetArchive(bool archive);
int QwrxSetSyslog(int flag);
int QwrxSetLogSize(int kb);
int QwrxSetDebug(int level);
int QwrxSetProductInfo(const char* name, const char* version);
int QwrxSetInfo(int trapsPort, int viewerPort);
int QwrxSetDbDSN(const char* dsn);
int QwrxSetQwwDbInfo(int days, int ackHours);
int QwrxSetKxwDbInfo(int days, int ackHours);
int QwrxSetQwwAgtPingFreqMin(int minutes);
QwrxConfig* QwrxGetConfig();
int QwrxReadConfig(const char* dir, QwrxConfig* record);
int QwrxWriteConfig(const char* dir, QwrxConfig* record);
int QwrxCommitConfig(char* dir);
int cvdModuleRegistration(ModuleRegistrationInfo* info);

}  // extern "C"
