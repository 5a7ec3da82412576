#pragma once
// The card top-up's call to the payment gateway: the verify form and its POST.
//
// The form carries the verify record of the game server (VXType_mol_verify), the card
// channel's name and what the player typed, in this order: r=command/verify, merchantid,
// mref_id, gameid, cus_id, back_url, signature, channel, cardno (always empty),
// serial_no, pin_no. Every value is URL-encoded, so a PIN holding "&", "=", "+" or "%"
// reaches the gateway exactly as typed.
//
// The POST verifies the gateway's certificate: against the CA file named by the
// environment variable TOLVAN_GATEWAY_CA or, without it, the setting "gateway_ca_file";
// with neither, against the system's trust store. Plain http is accepted only for a
// loopback gateway (127.0.0.0/8, ::1, localhost); redirects are not followed. It has a
// connect time-out of 10 s and a total one of 30 s. The card's serial and PIN are never
// logged: the log names the gateway and the result only.
//
// Any thread: the shop calls it on a runner worker (the exchange may last up to the
// time-outs above) with the loading overlay up, and handles the answer on the main
// thread. It touches nothing of the game but the log and the settings file (read).
#include <string>

#include "net/messages/VXType_mol_verify.h"

// The answer of a gateway call that did not produce a reason code.
inline constexpr int kBillFailed = -1;

// The URL-encoded verify form.
std::string BuildMolVerifyBody(const VXType_mol_verify& record, const char* channel, const char* serial,
                               const char* pin);

// True when `url` may be called: https, or http on a loopback host.
bool GatewayUrlAllowed(const std::string& url);

// The CA file the gateway's certificate is checked against; empty for the system store.
std::string GatewayCaFile();

// The reason code of a gateway answer body: the member "reason_code" (a number or a
// numeric text); kBillFailed for a body that is not a JSON object, and -1 when the
// member is absent or not a number.
int ParseReasonCode(const std::string& body);

// Posts `body` to `url` and returns the gateway's reason code, or kBillFailed with
// `*error` (when given) saying why (refused address, connection, certificate, time-out,
// an answer that is not JSON).
int Game_Interface_BillMOL(const char* url, const std::string& body, std::string* error = nullptr);
