/*
 * Numbers requests and remembers those that timed out, so that a late answer can be told from the
 * awaited one.
 */
#include "transactions/TcpTransactionIds.h"

#include <algorithm>

std::uint16_t TcpTransactionIds::Next()
{
    // At most 16 numbers are passed over, so this ends at once.
    do {
        // After 65535 comes 1; if 1 is still unanswered, the loop goes on to 2.
        Last = static_cast<std::uint16_t>(Last == 0xFFFF ? 1 : Last + 1);
    } while (IsLate(Last));
    return Last;
}

void TcpTransactionIds::TimedOut(std::uint16_t id)
{
    // A number held twice would push an older one out early.
    if (IsLate(id)) return;
    if (Unanswered.size() == UnansweredLimit) Unanswered.erase(Unanswered.begin());
    Unanswered.push_back(id);
}

bool TcpTransactionIds::IsLate(std::uint16_t id) const
{
    return std::find(Unanswered.begin(), Unanswered.end(), id) != Unanswered.end();
}

void TcpTransactionIds::Answered(std::uint16_t id) { std::erase(Unanswered, id); }

void TcpTransactionIds::Reset()
{
    Last = 0;
    Unanswered.clear();
}
