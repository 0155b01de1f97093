// A doubly linked list whose nodes live inside the objects they link, so that
// waits and sequences can register and unregister without allocating, and a node
// can take itself out of whichever list holds it.
#pragma once

namespace gt::detail {

struct ListNode {
    ListNode* prev = this;
    ListNode* next = this;

    ListNode() = default;
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;
    ~ListNode() { Unlink(); }

    bool Linked() const { return next != this; }
    // Links this (unlinked) node in right after `at`.
    void LinkAfter(ListNode* at) {
        prev = at;
        next = at->next;
        at->next->prev = this;
        at->next = this;
    }
    void Unlink() {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
};

struct List {
    ListNode head;

    bool Empty() const { return head.next == &head; }
    ListNode* Front() { return head.next; }
    void PushBack(ListNode* n) {
        n->Unlink();
        n->prev = head.prev;
        n->next = &head;
        head.prev->next = n;
        head.prev = n;
    }
    // Moves every node of `other` to the back of this list.
    void Splice(List& other) {
        while (!other.Empty())
            PushBack(other.Front());
    }
};

} // namespace gt::detail
