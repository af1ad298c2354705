/*
 * Keeps a map of answers and a queue of expiries for each of two kinds. Reading changes nothing;
 * remembering is what drops expired or surplus answers, from the front of the queue. Map and queue
 * may disagree for a while, and the expiry time tells which entry still counts.
 */
#include "mcp/remembered_answers.h"

namespace vorn::mcp {

RememberedAnswers::RememberedAnswers(Clock::duration remembered, size_t mostOfEach)
    : remembered_(remembered), mostOfEach_(mostOfEach) {}

std::optional<BearerVerdict> RememberedAnswers::find(const std::string& digest, Clock::time_point now) const {
  for (const Kind* kind : {&accepted_, &refused_}) {
    if (auto known = kind->answers.find(digest); known != kind->answers.end() && now < known->second.until) {
      return known->second.verdict;
    }
  }
  return std::nullopt;
}

void RememberedAnswers::remember(const std::string& digest, const BearerVerdict& verdict, Clock::time_point asked) {
  if (verdict.standing == BearerStanding::unknown) return;
  bool accepted = verdict.standing == BearerStanding::accepted;
  Kind& kind = accepted ? accepted_ : refused_;
  // A token the platform has changed its mind about is of one kind only.
  (accepted ? refused_ : accepted_).answers.erase(digest);
  makeRoom(kind, asked);
  Answer answer{verdict, asked + remembered_};
  kind.answers.insert_or_assign(digest, answer);
  kind.expiries.emplace_back(digest, answer.until);
}

void RememberedAnswers::makeRoom(Kind& kind, Clock::time_point now) {
  while (!kind.expiries.empty() && (kind.expiries.front().second <= now || kind.answers.size() >= mostOfEach_)) {
    auto& [oldest, until] = kind.expiries.front();
    // With 60 seconds remembered, a digest asked about at 0 and again at 30 has entries for 60 and
    // 90. The first no longer matches the answer, so only the entry goes.
    if (auto known = kind.answers.find(oldest); known != kind.answers.end() && known->second.until == until) {
      kind.answers.erase(known);
    }
    kind.expiries.pop_front();
  }
}

}  // namespace vorn::mcp
