// Request parsing, netascii and the names a client may use, without any network.
#include <gtest/gtest.h>

#include <cstring>

#include "tftp/engine/folder_file.h"
#include "tftp/engine/log_line.h"
#include "tftp/engine/netascii.h"
#include "tftp/engine/packet.h"

namespace cvd::tftp {
namespace {

// The length comes from the string, not from a terminator, because requests contain zero bytes.
RequestDatagram Datagram(const std::string& bytes) {
  return RequestDatagram(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(RequestParsing, NameModeAndOptionsStart) {
  struct Case {
    std::string bytes;
    RequestCheck check;
    int32_t mode;
  };
  // 255 characters is the longest name accepted; the case with one more "n" must fail.
  const std::string n255(255, 'n');
  const Case cases[] = {
      {std::string("\0\1f\0octet\0", 10), RequestCheck::kOk, kOctet},
      {std::string("\0\1f\0NetAscii\0", 13), RequestCheck::kOk, kNetascii},
      {std::string("\0\1", 2) + n255 + std::string("\0octet\0", 7), RequestCheck::kOk, kOctet},
      {std::string("\0\1", 2) + n255 + "n" + std::string("\0octet\0", 7),
       RequestCheck::kFilenameTooLong, 0},
      {std::string("\0\1f\0", 4), RequestCheck::kInvalidFormat, 0},
      {std::string("\0\1f\0o", 5), RequestCheck::kInvalidFormat, 0},
      {std::string("\0\1f\0mail\0", 9), RequestCheck::kModeNotSupported, 0},
      // A name without its zero byte ends with the datagram.
      {std::string("\0\1", 2) + "name", RequestCheck::kInvalidFormat, 0},
  };
  for (const auto& c : cases) {
    // Skips the two opcode bytes, so that a failure shows the start of the file name.
    SCOPED_TRACE(c.bytes.substr(2, 20));
    ParsedRequest parsed = ParseRequest(Datagram(c.bytes));
    EXPECT_EQ(parsed.check, c.check);
    if (c.check == RequestCheck::kOk) {
      EXPECT_EQ(parsed.mode, c.mode);
      // The accepted cases carry no options, so the options start where the datagram ends, at 10
      // in the first case.
      EXPECT_EQ(parsed.optionsStart, c.bytes.size());
    }
  }
}

TEST(OptionAck, ValueMissingAtTheEndAndBoundedLength) {
  uint8_t out[kRequestBufferSize];
  SessionSlot slot;
  slot.blockSize = kDefaultBlockSize;
  slot.timeout = kDefaultTimeout;
  // "blksize" with no room for a value ends the walk; "timeout" without a value reads as 0.
  std::string bytes("\0\1f\0octet\0blksize\0", 19);
  // 10 is the offset of the first option: 2 opcode bytes, 2 for "f" and its zero, 6 for "octet"
  // and its zero. A result of 0 means that there is no OACK to send.
  EXPECT_EQ(BuildOptionAck(slot, Datagram(bytes), 10, kReadRequest, out), 0);
  bytes = std::string("\0\1f\0octet\0timeout", 17);
  EXPECT_EQ(BuildOptionAck(slot, Datagram(bytes), 10, kReadRequest, out), 0);
  // The value read as 0 must not replace the timeout already in the slot.
  EXPECT_EQ(slot.timeout, kDefaultTimeout);

  // A full request of repeated options still gives one short OACK.
  bytes = std::string("\0\2f\0octet\0", 10);
  // Each round adds 18 bytes, 6 for the name and 12 for the value with their zeros; asking for 19
  // leaves at least one byte of the buffer unused.
  while (bytes.size() + 19 <= kRequestBufferSize)
    bytes += std::string(
        "tsize\0"
        "99999999999\0",
        18);
  slot.transferSize = 0;
  int length = BuildOptionAck(slot, Datagram(bytes), 10, kWriteRequest, out);
  // Opcode, "tsize" with its zero, and the 11 digits with theirs: 20 bytes, however often the
  // option was repeated.
  EXPECT_EQ(length, 2 + 6 + 12);
  // The value does not fit in 32 bits, so this also checks that the size is kept as 64 bits.
  EXPECT_EQ(slot.transferSize, 99999999999);
}

TEST(ErrorPacket, CodeAndTextEndWithZero) {
  uint8_t out[kRequestBufferSize];
  // 2 bytes of opcode, 2 of code, 11 of text and the closing zero make 16; an empty text below
  // leaves 5.
  ASSERT_EQ(BuildErrorPacket(6, "File Exists", out), 16u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 16),
            std::string("\0\5\0\6File Exists\0", 16));
  ASSERT_EQ(BuildErrorPacket(0, "", out), 5u);
  EXPECT_STREQ(ErrorText(5), "Unknown transfer id");
  EXPECT_STREQ(ErrorText(42), "Not defined");
}

TEST(Netascii, EncodesLineEndsAndCarriageReturnsAcrossBlocks) {
  const std::string file = "a\nb\rc\n";
  // A line feed travels as CR LF and a lone carriage return as CR NUL, so 7 file bytes become 9.
  const std::string wire("a\r\nb\r\0c\r\n", 9);
  // Capacity 1 splits every two-byte pair between blocks, 2 splits some of them, 3 happens to
  // split none, and 512 takes everything in one call.
  for (std::size_t capacity : {1u, 2u, 3u, 512u}) {
    SCOPED_TRACE(capacity);
    NetasciiEncoder encoder;
    auto in = reinterpret_cast<const uint8_t*>(file.data());
    const auto end = in + file.size();
    std::string out;
    uint8_t block[512];
    // The input can be used up while the second byte of a pair still waits for room, so the end of
    // the input alone does not end the loop.
    while (in != end || encoder.HasPending()) {
      std::size_t n = encoder.Encode(in, end, block, capacity);
      // A call that yields nothing would repeat forever; the assertion leaves the test instead.
      ASSERT_GT(n, 0u);
      out.append(reinterpret_cast<char*>(block), n);
    }
    EXPECT_EQ(out, wire);

    // Decoding in pieces of the same size gives the file back.
    NetasciiDecoder decoder;
    std::string back;
    for (std::size_t i = 0; i < wire.size(); i += capacity)
      decoder.Decode(reinterpret_cast<const uint8_t*>(wire.data()) + i,
                     std::min(capacity, wire.size() - i), back);
    decoder.Finish(back);
    EXPECT_EQ(back, file);
  }
}

// Dots count only as a whole path component, so "..a" and "..." pass. Both slashes separate
// components, and "a/../../b" fails because it climbs above its start. Absolute names, drive
// prefixes and the empty name fail too.
TEST(FolderNames, OnlyNamesInsideTheFolderPass) {
  for (const char* inside : {"a.bin", "sub/a.bin", "sub\\a.bin", "..a", "a..", "./a", "x/.../y"})
    EXPECT_TRUE(NameStaysInFolder(inside)) << inside;
  for (const char* outside :
       {"..", "../a", "a/../../b", "a\\..\\b", "/etc/passwd", "\\x", "C:x", "c:\\x", ""})
    EXPECT_FALSE(NameStaysInFolder(outside)) << outside;
}

TEST(LogLine, StampThenBlankThenText) {
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so month 2 is March.
  when.tm_year = 2004 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 5;
  when.tm_hour = 14;
  when.tm_min = 7;
  when.tm_sec = 9;
  // -1 lets mktime decide whether daylight saving applies, so the hour stays 14 in the local zone.
  when.tm_isdst = -1;
  EXPECT_EQ(FormatLogLine("text", std::mktime(&when)), "[05-Mar-2004 14:07:09] text");
  // Control bytes turn into visible \xNN with upper-case digits. Without its escape byte, "[31m"
  // is plain text and cannot colour a terminal.
  EXPECT_EQ(EscapeForLog(std::string("a\tb\x7f\x1b[31m", 9)), "a\\x09b\\x7F\\x1B[31m");
}

}  // namespace
}  // namespace cvd::tftp
