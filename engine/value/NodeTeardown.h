#pragma once

// Emptying a map or list of registers in one walk from its last element to
// its first: each element's value is released (by the caller's function)
// just before its node goes back to the pool. A value read from bytes makes
// each node just before the value it holds, in order, so this gives the
// blocks back in the reverse of the order they were taken, and the pool
// (which hands out the block given last first) lays the next value read
// over the same memory in the same order. Released in any other order, the
// blocks of a large value get mixed across its whole memory in a few
// rounds, and every node walked is a cache miss of its own.
//
// The walk follows the links of the standard library's nodes (libstdc++);
// with another library it falls back on releasing the values and clearing
// the container, in the container's own order.

#include <list>
#include <map>
#include <memory>

namespace qv2core {

#if defined(__GLIBCXX__)

namespace teardown {

// The nodes of the subtree at `x`, greatest key first: right subtree, node,
// then left, as the tree's own erase walks.
template <class Node, class NodeAlloc, class Release>
void dropSubtree(std::_Rb_tree_node_base* x, NodeAlloc& alloc, Release& release) noexcept
{
    while (x) {
        dropSubtree<Node>(x->_M_right, alloc, release);
        std::_Rb_tree_node_base* const left = x->_M_left;
        Node* const node = static_cast<Node*>(x);
        release(node->_M_valptr()->second);
        std::destroy_at(node->_M_valptr());
        alloc.deallocate(node, 1);
        x = left;
    }
}

} // namespace teardown

template <class Map, class Release>
void tearDownMap(Map& map, Release release) noexcept
{
    using Node = std::_Rb_tree_node<typename Map::value_type>;
    using NodeAlloc = typename std::allocator_traits<typename Map::allocator_type>::template rebind_alloc<Node>;
    NodeAlloc alloc(map.get_allocator());
    std::_Rb_tree_node_base* const header = map.end()._M_node;
    teardown::dropSubtree<Node>(header->_M_parent, alloc, release);
    // The header is the tree's first member: the map is now empty.
    reinterpret_cast<std::_Rb_tree_header*>(header)->_M_reset();
}

template <class List, class Release>
void tearDownList(List& list, Release release) noexcept
{
    using Node = std::_List_node<typename List::value_type>;
    using NodeAlloc = typename std::allocator_traits<typename List::allocator_type>::template rebind_alloc<Node>;
    NodeAlloc alloc(list.get_allocator());
    std::__detail::_List_node_base* const header = list.end()._M_node;
    for (std::__detail::_List_node_base* x = header->_M_prev; x != header;) {
        std::__detail::_List_node_base* const previous = x->_M_prev;
        Node* const node = static_cast<Node*>(x);
        release(*node->_M_valptr());
        std::destroy_at(node->_M_valptr());
        alloc.deallocate(node, 1);
        x = previous;
    }
    static_cast<std::__detail::_List_node_header*>(header)->_M_init();
}

#else

template <class Map, class Release>
void tearDownMap(Map& map, Release release) noexcept
{
    for (auto& entry : map)
        release(entry.second);
    map.clear();
}

template <class List, class Release>
void tearDownList(List& list, Release release) noexcept
{
    for (auto& element : list)
        release(element);
    list.clear();
}

#endif

} // namespace qv2core
