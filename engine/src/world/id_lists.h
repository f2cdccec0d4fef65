#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vr {

// Lists lent out for one search each and taken back, emptied but with their storage kept, when the
// loan ends: the searches that features make every step or frame allocate nothing once the lists
// have grown. Loans nest (a search made while the result of another is walked gets a list of its
// own) and end in the reverse order of their start, as scopes do.
template <typename T>
class LentLists {
public:
    // One list on loan, empty at the start; given back when the loan goes out of scope.
    class Loan {
    public:
        explicit Loan(LentLists& lists);
        ~Loan();
        Loan(const Loan&) = delete;
        Loan& operator=(const Loan&) = delete;

        std::vector<T>& operator*() { return m_list; }
        std::vector<T>* operator->() { return &m_list; }

    private:
        LentLists& m_lists;
        std::vector<T>& m_list;
    };

    Loan lend() { return Loan(*this); }

private:
    // A deque: a list lent out stays where it is while more are made.
    std::deque<std::vector<T>> m_lists;
    std::size_t m_lent = 0;
};

// Lists of object ids.
using IdLists = LentLists<std::uint16_t>;

template <typename T>
inline LentLists<T>::Loan::Loan(LentLists& lists)
    : m_lists(lists),
      m_list(lists.m_lent < lists.m_lists.size() ? lists.m_lists[lists.m_lent] : lists.m_lists.emplace_back()) {
    ++m_lists.m_lent;
}

template <typename T>
inline LentLists<T>::Loan::~Loan() {
    m_list.clear();
    --m_lists.m_lent;
}

}  // namespace vr
