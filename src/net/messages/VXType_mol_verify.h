#pragma once
// The verify record of the card top-up (the answer to 173): what the payment gateway's
// verify form needs besides the card itself. Seven NUL-padded texts, 1108 bytes:
// mref_id 255, merchantid 255, gateway URL 255, gameid 12, cus_id 24, back_url 255,
// signature 52. The server makes and signs it; the client only forwards it.
#include <cstddef>
#include <cstring>
#include <string>

#include "net/Packet.h"

struct VXType_mol_verify {
  static constexpr size_t kSize = 1108;
  std::string mref_id, merchantid, gateway_url, gameid, cus_id, back_url, signature;

  // Reads the record at the packet's read position; false when fewer than 1108 bytes are
  // left (nothing is read then).
  bool Read(Packet& p) {
    if (p.Remaining() < kSize) return false;
    mref_id = Field(p, 255);
    merchantid = Field(p, 255);
    gateway_url = Field(p, 255);
    gameid = Field(p, 12);
    cus_id = Field(p, 24);
    back_url = Field(p, 255);
    signature = Field(p, 52);
    return true;
  }

 private:
  // A fixed text field: up to its first NUL, never past its size.
  static std::string Field(Packet& p, size_t size) {
    char buf[256] = {};
    p.ReadBytes(buf, size);
    return std::string(buf, strnlen(buf, size));
  }
};
