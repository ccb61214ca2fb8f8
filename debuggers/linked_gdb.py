# SPDX-License-Identifier: MIT
# gdb pretty-printers for linked::Chain, linked::Node and their iterators.
#
# A program that includes list/node.hpp carries a copy of this file in its
# .debug_gdb_scripts section (list/detail/gdb_printers.hpp), which gdb loads
# from a program in its auto-load safe-path. From a checkout, load it by hand:
#     source path/to/debuggers/linked_gdb.py
# docs/debugging.md says what each type shows.
#
# A printer of a chain never hangs gdb or prints forever, however bad the
# chain: every walk stops at the chain's size, at gdb's `print elements`
# limit, at a link back to a node already shown, and at a link it cannot
# read, and the summary says which of these stopped it.

import re

import gdb
import gdb.printing

# What the printers read of the list, in one place. When list/ renames one of
# these, rename it here, in linked_lldb.py and in linked.natvis, then run
# `cmake -P debuggers/embed_gdb_printers.cmake`; tests/debuggers fails
# naming the first one that no longer matches.
CHAIN = r"^linked::Chain<.*>$"
NODE = r"^linked::Node<.*>$"
NODE_ITERATOR = r"^linked::Node<.*>::ValueIterator<.*>$"
CHAIN_ITERATOR = r"^linked::detail::ChainIterator<.*>$"
# A Chain's node, named from the element type and the void pointer of its
# allocator (the template argument of the link, and the iterator's second)
# when no member typedef names it.
CHAIN_NODE = "linked::detail::ChainNode<{}, {}>"
# Member paths, each a tuple of names from the object named first.
CHAIN_HEAD = ("head_", "before")  # Chain: the link before the first node
CHAIN_LAST = ("head_", "last")  # Chain: the last node, or null when empty
CHAIN_SIZE = ("head_", "size")  # Chain: the number of elements
CHAIN_NODE_ALLOCATOR = ("nodeAlloc_",)  # Chain: an allocator of nodes
NODE_TYPEDEF = "NodeT"  # Chain and ChainIterator: their node type
LINK_NEXT = ("next",)  # a Chain's link: the next node's link, or null
CHAIN_VALUE = ("val",)  # a Chain's node: the element
CHAIN_ITERATOR_LINK = ("link_",)  # ChainIterator: null at end()
NODE_VALUE = ("val",)  # Node: the element
NODE_NEXT = ("next",)  # Node: the next node, or null
NODE_ITERATOR_NODE = ("currPos_",)  # ValueIterator: null at end()
# A chain's head is its link, then the last node, then the size, each
# aligned as a member would be: how an iterator at before_begin() is told
# from one at a node when no chain in scope owns its link.

# How far the printers go where gdb sets no limit: the nodes a Node's count
# walks, and those a head's shape is checked over.
COUNT_LIMIT = 10000
# Where to find a chain's size type, std::size_t, by its size.
SIZE_TYPES = ("unsigned long", "unsigned long long", "unsigned int")

# Element types spelled as a reader writes them.
SHORT_NAMES = {
    "std::__cxx11::basic_string<char, std::char_traits<char>, "
    "std::allocator<char> >": "std::string",
}


class NameMismatch(Exception):
    """A member or type of the list that is not where this file says."""


def member(value, path):
    """Returns the member of `value` at `path`, or raises NameMismatch."""
    for name in path:
        try:
            value = value[name]
        except gdb.error:
            raise NameMismatch(
                "%s has no member %s: rename it at the top of linked_gdb.py"
                % (value.type, name))
    return value


def address(pointer):
    """Returns where `pointer` points, 0 for null."""
    if pointer.type.strip_typedefs().code != gdb.TYPE_CODE_PTR:
        raise NameMismatch(
            "%s is not a raw pointer: teach linked_gdb.py's address() to "
            "follow it" % pointer.type)
    return int(pointer)


def at(addr, type_):
    """Returns the object of `type_` at `addr`."""
    return gdb.Value(addr).cast(type_.pointer()).dereference()


def basic(type_):
    """Returns `type_` without references, qualifiers and typedefs."""
    type_ = type_.strip_typedefs()
    if type_.code in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
        type_ = type_.target()
    return type_.unqualified().strip_typedefs()


def align(offset, type_):
    return -(-offset // type_.alignof) * type_.alignof


def type_name(type_):
    name = str(type_.strip_typedefs())
    return SHORT_NAMES.get(name, name)


def element_limit():
    """Returns gdb's `print elements`, None when unlimited."""
    limit = gdb.parameter("print elements")
    return limit if limit else None


def field_type(type_, name):
    """Returns the type of `type_`'s member `name`, looked for as gdb looks
    for it: in anonymous unions and base classes too; None if there is none."""
    for field in type_.fields():
        if field.name == name:
            return field.type
        if not field.name or field.is_base_class:
            found = field_type(field.type.strip_typedefs(), name)
            if found is not None:
                return found
    return None


def has_member(type_, path):
    for name in path:
        type_ = field_type(type_.strip_typedefs(), name)
        if type_ is None:
            return False
    return True


def node_type_of(owner_type, element, candidates):
    """Returns the node type of a Chain or ChainIterator of `element`:
    `owner_type`'s NODE_TYPEDEF, then each of `candidates` (types or names),
    the first whose CHAIN_VALUE is there."""
    tried = [str(owner_type) + "::" + NODE_TYPEDEF] + list(candidates)
    for candidate in tried:
        try:
            if isinstance(candidate, str):
                candidate = gdb.lookup_type(candidate)
            candidate = basic(candidate)
        except gdb.error:
            continue
        if has_member(candidate, CHAIN_VALUE):
            return candidate
    raise NameMismatch(
        "no node type with a member %s among %s: fix CHAIN_NODE, "
        "NODE_TYPEDEF or CHAIN_VALUE at the top of linked_gdb.py"
        % (".".join(CHAIN_VALUE), ", ".join(str(t) for t in tried)))


class Walk(object):
    """The nodes from `first`, followed by `next_of` (a node's address to
    the next one's, 0 after the last), at most `bound` of them (None: no
    bound). `nodes` holds their addresses; `fault` says what stopped the
    walk early, if anything did: a link back to a node walked already, or
    one that cannot be read."""

    def __init__(self, first, next_of, bound):
        self.nodes = []
        self.fault = None
        self.ended = False  # reached a null link within the bound
        seen = {}
        addr = first
        while bound is None or len(self.nodes) < bound:
            if addr == 0:
                self.ended = True
                return
            if addr in seen:
                self.fault = "the link after [%d] goes back to [%d]" % (
                    len(self.nodes) - 1, seen[addr])
                return
            try:
                following = next_of(addr)
            except gdb.MemoryError:
                where = ("the first link" if not self.nodes else
                         "the link after [%d]" % (len(self.nodes) - 1))
                self.fault = "%s is unreadable (0x%x)" % (where, addr)
                return
            seen[addr] = len(self.nodes)
            self.nodes.append(addr)
            addr = following


class ChainPrinter(object):
    """linked::Chain<T, Alloc> of length n = {values}."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        try:
            return self.summary()
        except NameMismatch as mismatch:
            self.walk = None
            return "<linked printers: %s>" % mismatch

    def summary(self):
        type_ = basic(self.val.type)
        element = type_.template_argument(0)
        allocator = basic(member(self.val, CHAIN_NODE_ALLOCATOR).type)
        head = member(self.val, CHAIN_HEAD)
        link_type = basic(head.type)
        self.node_type = node_type_of(
            type_, element,
            [allocator.template_argument(0),
             CHAIN_NODE.format(element, link_type.template_argument(0))])
        size = int(member(self.val, CHAIN_SIZE))

        def next_of(addr):
            return address(member(at(addr, link_type), LINK_NEXT))

        limit = element_limit()
        bound = size if limit is None else min(size, limit + 1)
        self.walk = Walk(address(member(head, LINK_NEXT)), next_of, bound)
        name = "linked::Chain<%s" % type_name(element)
        given = basic(type_.template_argument(1))
        if not (given.name.startswith("std::allocator<")
                and given.template_argument(0) == element):
            name += ", %s" % type_name(given)
        text = "%s> of length %d" % (name, size)
        walk = self.walk
        if walk.fault:
            return "%s, but %s" % (text, walk.fault)
        if walk.ended:
            return "%s, but the links end after %d" % (text, len(walk.nodes))
        if len(walk.nodes) == size:
            last = address(member(self.val, CHAIN_LAST))
            after = walk.nodes[-1] if walk.nodes else 0
            if last != after:
                return "%s, but %s is not the last node" % (
                    text, ".".join(CHAIN_LAST))
            try:
                beyond = next_of(after) if walk.nodes else 0
            except gdb.MemoryError:
                beyond = 0
            if beyond:
                return "%s, but the links go on past [%d]" % (text, size - 1)
        return text

    def children(self):
        if not self.walk:
            return
        for index, addr in enumerate(self.walk.nodes):
            yield "[%d]" % index, member(at(addr, self.node_type),
                                         CHAIN_VALUE)

    def display_hint(self):
        return "array"


class NodePrinter(object):
    """linked::Node<T> chain of n = {values}: the values from this node to
    the last."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        type_ = basic(self.val.type)
        self.type = type_
        name = "linked::Node<%s> chain" % type_name(type_.template_argument(0))
        try:
            member(self.val, NODE_VALUE)
            next_node = address(member(self.val, NODE_NEXT))
        except NameMismatch as mismatch:
            self.walk = None
            return "<linked printers: %s>" % mismatch
        # A node that gdb holds itself, a function's result, has no address.
        first = int(self.val.address) if self.val.address is not None else -1

        def next_of(addr):
            if addr == first:
                return next_node
            return address(member(at(addr, type_), NODE_NEXT))

        limit = element_limit()
        bound = None if limit is None else max(limit + 1, COUNT_LIMIT)
        self.walk = Walk(first, next_of, bound)
        walk = self.walk
        if walk.fault:
            return "%s of %d, but %s" % (name, len(walk.nodes), walk.fault)
        if not walk.ended:
            return "%s of more than %d" % (name, len(walk.nodes) - 1)
        return "%s of %d" % (name, len(walk.nodes))

    def children(self):
        if not self.walk:
            return
        for index, addr in enumerate(self.walk.nodes):
            node = self.val if index == 0 else at(addr, self.type)
            yield "[%d]" % index, member(node, NODE_VALUE)

    def display_hint(self):
        return "array"


def chains_in_scope():
    """Yields every Chain that a variable of the selected frame's scope
    holds, globals included, itself or as a member, or a member's member,
    of a class."""
    try:
        frame = gdb.selected_frame()
        block = frame.block()
    except (gdb.error, RuntimeError):
        return
    chain = re.compile(CHAIN)

    def within(value, depth):
        type_ = basic(value.type)
        if chain.search(str(type_)):
            yield value
        elif depth > 0 and type_.code == gdb.TYPE_CODE_STRUCT:
            for field in type_.fields():
                # Static members have no bit position.
                if not field.is_base_class and hasattr(field, "bitpos"):
                    for found in within(value[field], depth - 1):
                        yield found

    while block is not None:
        for symbol in block:
            if not symbol.is_variable and not symbol.is_argument:
                continue
            try:
                for found in within(symbol.value(frame), 2):
                    yield found
            except (gdb.error, RuntimeError):
                continue
        block = block.superblock


def is_head(addr, link_pointer):
    """Tells whether the link at `addr` is a chain's head rather than a
    node's: a chain in scope whose head it is, or else memory there with a
    head's shape, whose size, last node and links agree."""
    for value in chains_in_scope():
        try:
            if address(member(value, CHAIN_HEAD).address) == addr:
                return True
        except (NameMismatch, gdb.error):
            continue
    link_type = basic(link_pointer.target())
    size_type = [t for t in map(gdb.lookup_type, SIZE_TYPES)
                 if t.sizeof == link_pointer.sizeof][0]
    last_at = align(link_type.sizeof, link_pointer)
    size_at = align(last_at + link_pointer.sizeof, size_type)
    try:
        first = address(member(at(addr, link_type), LINK_NEXT))
        last = address(at(addr + last_at, link_pointer))
        size = int(at(addr + size_at, size_type))
        # An empty chain's head, all zeros, looks like the last node of a
        # chain of zeros: only a chain in scope tells it.
        if size == 0 or first == 0 or last == 0 or size > COUNT_LIMIT:
            return False

        def next_of(node):
            return address(member(at(node, link_type), LINK_NEXT))

        walk = Walk(first, next_of, size + 1)
        return (not walk.fault and walk.ended and len(walk.nodes) == size
                and walk.nodes[-1] == last)
    except gdb.MemoryError:
        return False


class ChainIteratorPrinter(object):
    """The element a Chain's iterator is at, "end" or "before begin"."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        addr = None
        try:
            type_ = basic(self.val.type)
            link = member(self.val, CHAIN_ITERATOR_LINK)
            addr = address(link)
            if addr == 0:
                return "end"
            if is_head(addr, basic(link.type)):
                return "before begin"
            element = type_.template_argument(0)
            node_type = node_type_of(
                type_, element,
                [CHAIN_NODE.format(element, type_.template_argument(1))])
            value = member(at(addr, node_type), CHAIN_VALUE)
            value.fetch_lazy()
            return value
        except NameMismatch as mismatch:
            return "<linked printers: %s>" % mismatch
        except gdb.MemoryError:
            return unreadable("link", addr)


def unreadable(what, addr):
    if addr is None:
        return "<unreadable iterator>"
    return "<unreadable %s 0x%x>" % (what, addr)


class NodeIteratorPrinter(object):
    """The element a Node's iterator is at, or "end"."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        addr = None
        try:
            node = member(self.val, NODE_ITERATOR_NODE)
            addr = address(node)
            if addr == 0:
                return "end"
            value = member(node.dereference(), NODE_VALUE)
            value.fetch_lazy()
            return value
        except NameMismatch as mismatch:
            return "<linked printers: %s>" % mismatch
        except gdb.MemoryError:
            return unreadable("node", addr)


def build_printer():
    printer = gdb.printing.RegexpCollectionPrettyPrinter("linked")
    # The iterator of a Node before the Node, whose pattern it also fits.
    printer.add_printer("Node::ValueIterator", NODE_ITERATOR,
                        NodeIteratorPrinter)
    printer.add_printer("Node", NODE, NodePrinter)
    printer.add_printer("Chain", CHAIN, ChainPrinter)
    printer.add_printer("ChainIterator", CHAIN_ITERATOR, ChainIteratorPrinter)
    return printer


gdb.printing.register_pretty_printer(gdb.current_objfile(), build_printer(),
                                     replace=True)
