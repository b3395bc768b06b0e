// Doubly linked list with a sentinel node, a built-in cursor and a count.
// Values are held by copy; when T is a pointer the list does not own the
// pointee. Walk all values with gotoFirst, then `count` times current/advance.
#pragma once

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
    }

    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Links a copy of value directly after the cursor and moves the cursor onto it.
    void insert(const T& value)
    {
        ++count;
        Node* node = new Node{value, cursor, cursor->next};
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
        Node* node = new Node{T(static_cast<Arguments&&>(arguments)...), cursor, cursor->next};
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
        delete node;
        if (cursor == sentinel)
            cursor = sentinel->next;
    }
};
