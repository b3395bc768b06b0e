// Doubly linked list with a sentinel node, a built-in cursor and a count.
// Values are held by copy; when T is a pointer the list does not own the
// pointee. Walk all values with gotoFirst, then `count` times current/advance.
#pragma once

#include <new>

#include "fatal.h"

template <typename T>
class List {
public:
    struct Node {
        T value;
        Node* prev;
        Node* next;
    };

    Node* sentinel;
    Node* cursor;
    int count;

    List() : sentinel(new Node{T(), nullptr, nullptr}), cursor(sentinel), count(0)
    {
        sentinel->prev = sentinel;
        sentinel->next = sentinel;
    }

    ~List()
    {
        while (count != 0) {
            gotoLast();
            remove();
        }
        delete sentinel;
        while (spare != nullptr)
            ::operator delete(takeNode());
    }

    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Links a copy of value directly after the cursor and moves the cursor onto it.
    void insert(const T& value)
    {
        ++count;
        Node* node = new (takeNode()) Node{value, cursor, cursor->next};
        cursor->next->prev = node;
        cursor->next = node;
        cursor = node;
    }

    void append(const T& value)
    {
        gotoLast();
        insert(value);
    }

    void prepend(const T& value)
    {
        cursor = sentinel;
        insert(value);
    }

    // Builds a value from arguments directly in a new first node (no copy)
    // and moves the cursor onto it.
    template <typename... Arguments>
    T& prependNew(Arguments&&... arguments)
    {
        cursor = sentinel;
        ++count;
        Node* node = new (takeNode())
            Node{T(static_cast<Arguments&&>(arguments)...), cursor, cursor->next};
        cursor->next->prev = node;
        cursor->next = node;
        cursor = node;
        return node->value;
    }

    void gotoFirst()
    {
        if (count != 0)
            cursor = sentinel->next;
    }

    void gotoLast() { cursor = sentinel->prev; }

    // Stops on the last node, so a counted walk visits each value once.
    void advance()
    {
        if (cursor != sentinel->prev)
            cursor = cursor->next;
    }

    T& current() { return cursor->value; }

    // Removes the node at the cursor; the cursor moves to the node before it,
    // or to the new first node when the removed one was first.
    void remove()
    {
        if (count == 0)
            fatalListError("List empty in remove");
        --count;
        Node* node = cursor;
        node->prev->next = node->next;
        node->next->prev = node->prev;
        cursor = node->prev;
        node->~Node();
        giveNode(node);
        if (cursor == sentinel)
            cursor = sentinel->next;
    }

private:
    // Removed nodes are kept (up to keptNodes) for the next insertions: the
    // tracker's region list is filled and emptied with hundreds of nodes on
    // every camera frame.
    static constexpr int keptNodes = 1024;
    struct Spare {  // built in a removed node's storage
        Spare* next;
    };
    Spare* spare = nullptr;
    int spareCount = 0;

    void* takeNode()
    {
        if (spare == nullptr)
            return ::operator new(sizeof(Node));
        Spare* storage = spare;
        spare = storage->next;
        --spareCount;
        storage->~Spare();
        return storage;
    }

    void giveNode(Node* node)
    {
        if (spareCount == keptNodes) {
            ::operator delete(node);
            return;
        }
        spare = new (static_cast<void*>(node)) Spare{spare};
        ++spareCount;
    }
};
