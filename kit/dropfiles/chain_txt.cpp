// CHAIN.TXT reader.
#include "kit/dropfiles/chain_txt.h"

#include "kit/dropfiles/common.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

using R = CallRecord;

constexpr int kLines = 30;

// Line 12 is not used; lines 14, 16, 20 and 25 have rules of their own.
constexpr LineIn kRead[] = {
    {1, In::kNumber, &R::userRecord},     {2, In::kText, &R::userAlias},
    {3, In::kText, &R::userName},         {4, In::kText, &R::chainText4},
    {5, In::kText, &R::chainText5},       {6, In::kText, &R::chainText6},
    {7, In::kText, &R::chainText7},       {8, In::kText, &R::lastCallDate},
    {9, In::kText, &R::chainText9},       {10, In::kNumber, &R::pageLength},
    {11, In::kNumber, &R::securityLevel}, {13, In::kNumber, &R::userIsSysop},
    {17, In::kText, &R::chainText17},     {18, In::kText, &R::chainText18},
    {19, In::kText, &R::chainText19},     {20, In::kText, &R::baudLineText},
    {21, In::kNumber, &R::comPort},       {22, In::kText, &R::boardName},
    {23, In::kText, &R::chainText23},     {24, In::kNumber, &R::logonSeconds},
    {26, In::kNumber, &R::uploadK},       {27, In::kNumber, &R::uploads},
    {28, In::kNumber, &R::downloadK},     {29, In::kNumber, &R::downloads},
    {30, In::kText, &R::parityText},
};

// Seconds to whole minutes: the seconds rounded, then divided by 60 with the fraction dropped.
// The seconds may exceed a 16-bit field; only the minutes are saturated into it.
Int MinutesOfSeconds(std::string_view entry) {
  return RoundToInt(static_cast<double>(LongValue(entry) / 60));
}

constexpr TextReader kReader{DropFileType::kChainTxt, loc::kReadChainTxt};

}  // namespace

void ParseChainTxt(CallRecord& r, std::string_view bytes, const ReadContext& at) {
  const LineTable t = LineTableOf(bytes, kLines, true);
  ApplyLines(r, t, kRead);
  if (t[14].find('1') != std::string::npos) r.ansiOn = -1;
  r.minutesLeft = MinutesOfSeconds(t[16]);
  r.connectRate = r.baudLineText.find("KB") != std::string::npos ? Text("LOCAL") : r.baudLineText;
  r.minutesUsed = MinutesOfSeconds(t[25]);

  r.localDisplay = -1;
  r.nodeNumber = 1;
  SetCallStartFrom(r, at.time);
}

void ReadChainTxt(Door& door) {
  ReadTextDropFile(door, door.record.dropFilePath, kReader, ParseChainTxt);
}

}  // namespace tamarack
