/* Pelorin: client of the SMS provider's gateway.
 *
 * One session per process. Text arguments are NUL-terminated byte strings in the GB code page (CP936).
 * Common results: -1 not logged in, -2 time limit exceeded, -7 invalid argument (a text or field too long
 * for its place in the packet, a malformed send time, a host name with characters no host name has). */
#ifndef PELORIN_H
#define PELORIN_H

#include <stdint.h>

#if defined(_WIN32)
#define PELORIN_API __declspec(dllexport)
#else
#define PELORIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { PELORIN_NOT_LOGGED_IN = -1, PELORIN_TIMEOUT = -2, PELORIN_INVALID_ARGUMENT = -7 };

enum {
    PELORIN_PROXY_NONE = 0,
    PELORIN_PROXY_SOCKS4 = 1,
    PELORIN_PROXY_SOCKS4A = 2,
    PELORIN_PROXY_SOCKS5 = 3,
    PELORIN_PROXY_HTTP = 4
};

typedef struct SendItem
{
    int32_t result;
    int32_t reserved;
    char phone[24];
    char text[168];
} SendItem;

typedef struct SendItem2
{
    int32_t result;
    int32_t reserved;
    char subno[24];
    char phone[24];
    char text[168];
} SendItem2;

typedef struct SendItem3
{
    int32_t result;
    int32_t reserved;
    char subno[24];
    char phone[24];
    char text[168];
    char sendtime[32];
} SendItem3;

#ifdef __cplusplus
static_assert(sizeof(SendItem) == 200, "SendItem layout");
static_assert(sizeof(SendItem2) == 224, "SendItem2 layout");
static_assert(sizeof(SendItem3) == 256, "SendItem3 layout");
#else
_Static_assert(sizeof(SendItem) == 200, "SendItem layout");
_Static_assert(sizeof(SendItem2) == 224, "SendItem2 layout");
_Static_assert(sizeof(SendItem3) == 256, "SendItem3 layout");
#endif

PELORIN_API int Sms_Proxy(int kind, const char *host, int port, const char *user, const char *password);
PELORIN_API int Sms_UseGateway(int flag);
PELORIN_API int Sms_Connect(
    const char *host, int account, const char *name, const char *password, int seconds, void *window);
PELORIN_API int Sms_DisConnect(void);

PELORIN_API int Sms_Send(const char *phone, const char *text, int *msgid);
PELORIN_API int Sms_Send2(const char *subno, const char *phone, const char *text, int *msgid);
PELORIN_API int Sms_Send3(const char *subno, const char *phone, const char *text, const char *sendtime, int *msgid);
PELORIN_API int Sms_SendEx(SendItem *items, int count, int wait);
PELORIN_API int Sms_SendEx2(SendItem2 *items, int count, int wait);
PELORIN_API int Sms_SendEx3(SendItem3 *items, int count, int wait);
PELORIN_API int Sms_SendLong(const char *subno, const char *phone, const char *text, const char *sendtime, int *msgid);

/* Output buffers: numbers and time at least 32 bytes, text at least 256 bytes. A null buffer is skipped. */
PELORIN_API int Sms_Get(char *phone, char *text, char *time);
PELORIN_API int Sms_Get2(char *phone, char *phone2, char *text, char *time);
PELORIN_API int Sms_Get3(char *phone, char *phone2, char *phone3, char *text, char *time);

/* Two-step reading, so that a message leaves the inbox only once the caller has stored it:
 * Sms_Peek3 copies the oldest unread message like Sms_Get3 without taking it and returns its ticket (0 or more),
 * or -1 when none is unread. Sms_Consume(ticket) then takes it and returns how many unread remain; it returns -1
 * and takes nothing when that message is no longer the oldest unread one (taken already, or overwritten in a
 * full inbox). */
PELORIN_API int Sms_Peek3(char *phone, char *phone2, char *phone3, char *text, char *time);
PELORIN_API int Sms_Consume(int ticket);

PELORIN_API int Sms_Status(int msgid);
PELORIN_API int Sms_KYSms(void);
PELORIN_API int Sms_GetCM(char *signature);
PELORIN_API int Sms_GetMaxLen(void);
PELORIN_API int Sms_SetCMLocation(int position);
PELORIN_API int Sms_isAword(void);
PELORIN_API int Sms_isRTX(void);
PELORIN_API int Sms_ChangePasswd(const char *oldpass, const char *newpass);
PELORIN_API int Sms_CancelSms(int msgid);

#ifdef __cplusplus
}
#endif

#endif
