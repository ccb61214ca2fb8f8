// SPDX-License-Identifier: MIT
// A generic singly linked list, header-only, standard library only.
//
// Rules of use:
// - A chain is one Node value, its head, plus every node reached from it
//   through `next`. There is no list object, length, tail or back link: every
//   operation walks forward from the node it is called on.
// - The caller owns the head as an ordinary value. Add and Insert create every
//   further node, one heap allocation each, and nothing in Node ever frees or
//   unlinks one. Declare a ChainOwner beside the head to free them all when
//   the head goes out of scope.
// - Add and Insert given an allocator take the node from it instead, and only
//   an owner built with an equal allocator gives it back. An owner frees
//   every node behind its head one way, so a chain holds either plain nodes
//   only or nodes from equal allocators only: a node of the other kind in it
//   is freed the wrong way, which is undefined behaviour.
// - A chain that is returned, stored in a member or a container, moved or
//   copied is a Chain instead: a container with std::forward_list's members
//   that makes, owns and frees every node itself (list/chain.hpp).
// - `next` is a plain link that owns nothing, so copying a Node copies `val`
//   and the link only: the copy shares the head's successors. The read-only
//   operations (Index, GoToEndWithOutput) give the same answers on a copy.
// - A chain is finite and has no cycle: every walk ends at the node whose
//   `next` is null. Add and Insert keep it so; a link set by hand must too.
// - Nothing is locked. No operation may run while another one changes the
//   same chain.
#ifndef LINKED_LIST_NODE_HPP_
#define LINKED_LIST_NODE_HPP_

#include "list/detail/require_cxx20.hpp"

// The list's public headers, each of which includes what it needs below it.
#include "list/chain.hpp"            // Chain, the container
#include "list/chain_owner.hpp"      // ChainOwner, the scope guard beside a head
#include "list/node_allocation.hpp"  // Allocator, what Add and Insert take
#include "list/plain_node.hpp"       // Node and its operations
#include "list/printable.hpp"        // Printable, what a dump needs of T
#include "list/version.hpp"          // LINKED_VERSION and its parts

// gdb's printers for the list, in the program's .debug_gdb_scripts section.
#include "list/detail/gdb_printers.hpp"

#endif  // LINKED_LIST_NODE_HPP_
