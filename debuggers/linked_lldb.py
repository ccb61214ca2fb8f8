# SPDX-License-Identifier: MIT
# LLDB summaries and synthetic children for linked::Chain, linked::Node and
# their iterators. Load them with
#     command script import path/to/debuggers/linked_lldb.py
# docs/debugging.md says what each type shows.
#
# Every walk of a chain stops at the chain's size, at LLDB's
# target.max-children-count, at a link back to a node already shown, and at
# a link it cannot read, and the summary says which of these stopped it.

import re

import lldb

# What the formatters read of the list, in one place. When list/ renames one
# of these, rename it here, in linked_gdb.py and in linked.natvis;
# tests/debuggers fails naming the first one that no longer matches.
CHAIN = r"^linked::Chain<.+>$"
NODE = r"^linked::Node<.+>$"
NODE_ITERATOR = r"^linked::Node<.+>::ValueIterator<.+>$"
CHAIN_ITERATOR = r"^linked::detail::ChainIterator<.+>$"
# A Chain's node type, looked for among the program's types by the start of
# its name when no member typedef names it: LLDB 14 spells some template
# arguments of g++'s programs as `<>`, and finds no type by such a name.
CHAIN_NODE = "linked::detail::ChainNode<"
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

# How far the formatters go where LLDB sets no limit: the nodes a Node's
# count walks, and those a head's shape is checked over.
COUNT_LIMIT = 10000

# Element types spelled as a reader writes them.
SHORT_NAMES = {
    "std::__cxx11::basic_string<char, std::char_traits<char>, "
    "std::allocator<char> >": "std::string",
}


# Element types that LLDB formats by their typedef's name only.
SPELLED_AS = ("std::string",)


class NameMismatch(Exception):
    """A member or type of the list that is not where this file says."""


class Unreadable(Exception):
    """Memory that the process does not let us read."""


def member(value, path):
    """Returns the member of `value` at `path`, or raises NameMismatch."""
    for name in path:
        # The members themselves, not the children these formatters make.
        found = child_named(value.GetNonSyntheticValue(), name)
        if found is None:
            raise NameMismatch(
                "%s has no member %s: rename it at the top of linked_lldb.py"
                % (value.GetType().GetName(), name))
        value = found
    return value


def child_named(value, name):
    """Returns `value`'s member `name`, looked for in anonymous unions and
    base classes too, or None. LLDB 14's GetChildMemberWithName finds the
    wrong member of an anonymous union in a derived class."""
    type_ = value.GetType().GetCanonicalType()
    bases = type_.GetNumberOfDirectBaseClasses()
    for index in range(type_.GetNumberOfFields()):
        field = type_.GetFieldAtIndex(index)
        if field.GetName() == name:
            return value.GetChildAtIndex(bases + index)
        if not field.GetName():
            found = child_named(value.GetChildAtIndex(bases + index), name)
            if found is not None:
                return found
    for index in range(bases):
        found = child_named(value.GetChildAtIndex(index), name)
        if found is not None:
            return found
    return None


def address(pointer):
    """Returns where `pointer` points, 0 for null."""
    if not pointer.GetType().GetCanonicalType().IsPointerType():
        raise NameMismatch(
            "%s is not a raw pointer: teach linked_lldb.py's address() to "
            "follow it" % pointer.GetType().GetName())
    error = lldb.SBError()
    addr = pointer.GetValueAsUnsigned(error, 0)
    if error.Fail():
        raise Unreadable(pointer.GetLoadAddress())
    return addr


def at(proto, addr, type_):
    """Returns the object of `type_` at `addr`, made through `proto`."""
    return proto.CreateValueFromAddress("node", addr, type_)


def basic(type_):
    type_ = type_.GetCanonicalType()
    if type_.IsReferenceType():
        type_ = type_.GetDereferencedType()
    return type_.GetUnqualifiedType().GetCanonicalType()


def type_name(type_):
    name = basic(type_).GetName()
    return SHORT_NAMES.get(name, name)


def child_limit(value):
    debugger = value.GetTarget().GetDebugger()
    setting = lldb.SBDebugger.GetInternalVariableValue(
        "target.max-children-count", debugger.GetInstanceName())
    try:
        limit = int(setting.GetStringAtIndex(0))
    except (TypeError, ValueError):
        return None
    return limit if limit > 0 else None


def field_type(type_, name):
    """Returns the type of `type_`'s member `name`, looked for in anonymous
    unions and base classes too; None if there is none."""
    type_ = type_.GetCanonicalType()
    for index in range(type_.GetNumberOfFields()):
        field = type_.GetFieldAtIndex(index)
        if field.GetName() == name:
            return field.GetType()
        if not field.GetName():
            found = field_type(field.GetType(), name)
            if found is not None:
                return found
    for index in range(type_.GetNumberOfDirectBaseClasses()):
        found = field_type(type_.GetDirectBaseClassAtIndex(index).GetType(),
                           name)
        if found is not None:
            return found
    return None


def node_type_of(target, owner_type, element, candidates):
    """Returns the node type of a Chain or ChainIterator of `element`:
    `owner_type`'s NODE_TYPEDEF, then each of `candidates`, then each type
    of the program named CHAIN_NODE..., the first whose CHAIN_VALUE is an
    `element`."""
    element = basic(element).GetName()
    typedef = target.FindFirstType(owner_type.GetName() + "::" + NODE_TYPEDEF)
    for candidate in [typedef] + list(candidates):
        if candidate.IsValid() and holds(basic(candidate), element):
            return basic(candidate)
    key = (target.GetExecutable().fullpath, element)
    if key not in node_types:
        node_types[key] = None
        for module in target.module_iter():
            types = module.GetTypes(lldb.eTypeClassStruct |
                                    lldb.eTypeClassClass)
            for index in range(types.GetSize()):
                candidate = types.GetTypeAtIndex(index)
                if (candidate.GetName().startswith(CHAIN_NODE) and
                        holds(basic(candidate), element)):
                    node_types[key] = basic(candidate)
                    break
            if node_types[key] is not None:
                break
    if node_types[key] is None:
        raise NameMismatch(
            "no type %s...> with a member %s of %s: fix CHAIN_NODE, "
            "NODE_TYPEDEF or CHAIN_VALUE at the top of linked_lldb.py"
            % (CHAIN_NODE, ".".join(CHAIN_VALUE), element))
    return node_types[key]


# The node types found by a search of the program's types, by the program
# and the element type's name.
node_types = {}


def holds(node_type, element):
    """Tells whether `node_type`'s CHAIN_VALUE is an `element`, by name."""
    for name in CHAIN_VALUE:
        node_type = field_type(node_type, name)
        if node_type is None:
            return False
    return basic(node_type).GetName() == element


class Walk(object):
    """The nodes from `first`, followed by `next_of` (a node's address to
    the next one's, 0 after the last), at most `bound` of them (None: no
    bound), walked as far as they are asked for. `nodes` holds their
    addresses; `fault` says what stopped the walk early, if anything did: a
    link back to a node walked already, or one that cannot be read."""

    def __init__(self, first, next_of, bound):
        self.nodes = []
        self.fault = None
        self.ended = False  # reached a null link within the bound
        self.seen = {}
        self.addr = first
        self.next_of = next_of
        self.bound = bound

    def reach(self, count):
        """Walks on until `count` nodes are known, or the walk stops."""
        while len(self.nodes) < count and not self.stopped():
            addr = self.addr
            if addr == 0:
                self.ended = True
                return
            if addr in self.seen:
                self.fault = "the link after [%d] goes back to [%d]" % (
                    len(self.nodes) - 1, self.seen[addr])
                return
            try:
                following = self.next_of(addr)
            except Unreadable:
                where = ("the first link" if not self.nodes else
                         "the link after [%d]" % (len(self.nodes) - 1))
                self.fault = "%s is unreadable (0x%x)" % (where, addr)
                return
            self.seen[addr] = len(self.nodes)
            self.nodes.append(addr)
            self.addr = following

    def stopped(self):
        return (self.ended or self.fault is not None or
                (self.bound is not None and len(self.nodes) >= self.bound))


def link_reader(proto, link_type):
    def next_of(addr):
        return address(member(at(proto, addr, link_type), LINK_NEXT))
    return next_of


class Children(object):
    """What the two providers share: the walk, made anew on each update by
    the subclass's survey(), and children named by their index. `WHAT` names
    the object in the summary of one that cannot be read."""

    WHAT = None

    def __init__(self, valobj, internal_dict):
        self.valobj = valobj
        self.update()

    def update(self):
        self.walk = None
        self.mismatch = None
        try:
            self.survey()
        except NameMismatch as mismatch:
            self.mismatch = str(mismatch)
        except Unreadable as unreadable:
            self.mismatch = "unreadable %s at 0x%x" % (self.WHAT,
                                                       unreadable.args[0])
        return False

    def get_child_index(self, name):
        try:
            return int(name.lstrip("[").rstrip("]"))
        except ValueError:
            return -1

    def has_children(self):
        return True


class ChainChildren(Children):
    """A Chain's elements as its children."""

    WHAT = "chain"

    def survey(self):
        value = self.valobj
        type_ = basic(value.GetType())
        element = type_.GetTemplateArgumentType(0)
        allocator = basic(member(value, CHAIN_NODE_ALLOCATOR).GetType())
        self.node_type = node_type_of(value.GetTarget(), type_, element,
                                      [allocator.GetTemplateArgumentType(0)])
        head = member(value, CHAIN_HEAD)
        self.size = member(value, CHAIN_SIZE).GetValueAsUnsigned(0)
        self.next_of = link_reader(value, basic(head.GetType()))
        self.head = head.GetLoadAddress()
        self.walk = Walk(address(member(head, LINK_NEXT)), self.next_of,
                         self.size)
        limit = child_limit(value)
        self.walk.reach(self.size if limit is None else limit + 1)

    def summary(self):
        if self.mismatch:
            return "<linked formatters: %s>" % self.mismatch
        text = "size=%d" % self.size
        walk = self.walk
        if walk.fault:
            return "%s, but %s" % (text, walk.fault)
        if walk.ended:
            return "%s, but the links end after %d" % (text, len(walk.nodes))
        if len(walk.nodes) == self.size:
            try:
                last = address(member(self.valobj, CHAIN_LAST))
                after = walk.nodes[-1] if walk.nodes else 0
                if last != after:
                    return "%s, but %s is not the last node" % (
                        text, ".".join(CHAIN_LAST))
                if walk.nodes and self.next_of(after):
                    return "%s, but the links go on past [%d]" % (
                        text, self.size - 1)
            except (NameMismatch, Unreadable):
                pass
        return text

    def num_children(self):
        if not self.walk:
            return 0
        if self.walk.fault or self.walk.ended:
            return len(self.walk.nodes)
        return self.size

    def get_child_at_index(self, index):
        if not self.walk or index < 0:
            return None
        self.walk.reach(index + 1)
        if index >= len(self.walk.nodes):
            return None
        node = at(self.valobj, self.walk.nodes[index], self.node_type)
        return child(node, CHAIN_VALUE, index)


def child(node, path, index):
    value = member(node, path)
    return value.CreateValueFromData("[%d]" % index, value.GetData(),
                                     spelled(value))


def spelled(value):
    """Returns `value`'s type, or the typedef of SPELLED_AS that names it:
    LLDB 14 formats a g++ program's strings by that name alone."""
    type_ = value.GetType()
    target = value.GetTarget()
    for name in SPELLED_AS:
        key = (target.GetExecutable().fullpath, name)
        if key not in typedefs:
            typedefs[key] = target.FindFirstType(name)
        typedef = typedefs[key]
        if (typedef.IsValid() and basic(typedef).GetName() ==
                basic(type_).GetName()):
            return typedef
    return type_


typedefs = {}


class NodeChildren(Children):
    """The values from a Node to the last as its children."""

    WHAT = "node"

    def survey(self):
        value = self.valobj
        type_ = basic(value.GetType())
        self.type = type_
        member(value, NODE_VALUE)
        next_node = address(member(value, NODE_NEXT))
        first = value.GetLoadAddress()

        def next_of(addr):
            if addr == first:
                return next_node
            return address(member(at(value, addr, type_), NODE_NEXT))

        limit = child_limit(value)
        bound = None if limit is None else max(limit + 1, COUNT_LIMIT)
        self.walk = Walk(first, next_of, bound)
        self.walk.reach(bound if bound is not None else float("inf"))

    def summary(self):
        if self.mismatch:
            return "<linked formatters: %s>" % self.mismatch
        walk = self.walk
        text = "chain of %d" % len(walk.nodes)
        if walk.fault:
            return "%s, but %s" % (text, walk.fault)
        if not walk.ended:
            return "chain of more than %d" % (len(walk.nodes) - 1)
        return text

    def num_children(self):
        return len(self.walk.nodes) if self.walk else 0

    def get_child_at_index(self, index):
        if not self.walk or not 0 <= index < len(self.walk.nodes):
            return None
        node = (self.valobj if index == 0 else
                at(self.valobj, self.walk.nodes[index], self.type))
        return child(node, NODE_VALUE, index)


def chain_summary(valobj, internal_dict):
    return ChainChildren(valobj.GetNonSyntheticValue(), internal_dict).summary()


def node_summary(valobj, internal_dict):
    return NodeChildren(valobj.GetNonSyntheticValue(), internal_dict).summary()


def chains_in_scope(value):
    """Yields every Chain that a variable of the selected frame's scope
    holds, globals included, itself or as a member, or a member's member,
    of a class."""
    frame = value.GetFrame()
    if not frame.IsValid():
        frame = (value.GetTarget().GetProcess().GetSelectedThread()
                 .GetSelectedFrame())
    chain = re.compile(CHAIN)

    def within(held, depth):
        type_ = basic(held.GetType())
        if chain.search(type_.GetName()):
            yield held
        elif depth > 0 and type_.GetTypeClass() in (
                lldb.eTypeClassClass, lldb.eTypeClassStruct):
            held = held.GetNonSyntheticValue()
            for index in range(held.GetNumChildren()):
                for found in within(held.GetChildAtIndex(index), depth - 1):
                    yield found

    for variable in frame.GetVariables(True, True, True, True):
        for found in within(variable, 2):
            yield found


def is_head(value, addr, link_pointer):
    """Tells whether the link at `addr` is a chain's head rather than a
    node's: a chain in scope whose head it is, or else memory there with a
    head's shape, whose size, last node and links agree."""
    for chain in chains_in_scope(value):
        try:
            if member(chain, CHAIN_HEAD).GetLoadAddress() == addr:
                return True
        except NameMismatch:
            continue
    process = value.GetProcess()
    link_type = basic(link_pointer.GetPointeeType())
    size = link_pointer.GetByteSize()
    last_at = -(-link_type.GetByteSize() // size) * size
    error = lldb.SBError()
    last = process.ReadPointerFromMemory(addr + last_at, error)
    count = process.ReadUnsignedFromMemory(addr + last_at + size, size, error)
    if error.Fail():
        return False
    next_of = link_reader(value, link_type)
    try:
        first = next_of(addr)
        # An empty chain's head, all zeros, looks like the last node of a
        # chain of zeros: only a chain in scope tells it.
        if count == 0 or first == 0 or last == 0 or count > COUNT_LIMIT:
            return False
        walk = Walk(first, next_of, count + 1)
        walk.reach(count + 1)
    except Unreadable:
        return False
    return (not walk.fault and walk.ended and len(walk.nodes) == count
            and walk.nodes[-1] == last)


def shown(value):
    """Returns the summary LLDB gives `value`, its value, or its members in
    one line."""
    value = value.CreateValueFromData("value", value.GetData(),
                                      spelled(value))
    if value.GetError().Fail():
        raise Unreadable(value.GetLoadAddress())
    text = value.GetSummary() or value.GetValue()
    if text:
        return text
    return "{%s}" % ", ".join(
        "%s=%s" % (item.GetName(), item.GetSummary() or item.GetValue() or
                   "{...}") for item in value)


def chain_iterator_summary(valobj, internal_dict):
    addr = None
    try:
        type_ = basic(valobj.GetType())
        link = member(valobj, CHAIN_ITERATOR_LINK)
        addr = address(link)
        if addr == 0:
            return "end"
        if is_head(valobj, addr, basic(link.GetType())):
            return "before begin"
        element = type_.GetTemplateArgumentType(0)
        node_type = node_type_of(valobj.GetTarget(), type_, element, [])
        return shown(member(at(valobj, addr, node_type), CHAIN_VALUE))
    except NameMismatch as mismatch:
        return "<linked formatters: %s>" % mismatch
    except Unreadable:
        return unreadable("link", addr)


def node_iterator_summary(valobj, internal_dict):
    addr = None
    try:
        node = member(valobj, NODE_ITERATOR_NODE)
        addr = address(node)
        if addr == 0:
            return "end"
        return shown(member(node.Dereference(), NODE_VALUE))
    except NameMismatch as mismatch:
        return "<linked formatters: %s>" % mismatch
    except Unreadable:
        return unreadable("node", addr)


def unreadable(what, addr):
    if addr is None:
        return "<unreadable iterator>"
    return "<unreadable %s 0x%x>" % (what, addr)


def __lldb_init_module(debugger, internal_dict):
    module = __name__
    # LLDB tries the patterns last added first, so the iterator of a Node
    # comes after the Node, whose pattern it also fits.
    commands = [
        'type summary add -w linked -p -e -F %s.chain_summary -x "%s"'
        % (module, CHAIN),
        'type synthetic add -w linked -p -l %s.ChainChildren -x "%s"'
        % (module, CHAIN),
        'type summary add -w linked -p -e -F %s.node_summary -x "%s"'
        % (module, NODE),
        'type synthetic add -w linked -p -l %s.NodeChildren -x "%s"'
        % (module, NODE),
        'type summary add -w linked -p -F %s.chain_iterator_summary -x "%s"'
        % (module, CHAIN_ITERATOR),
        'type summary add -w linked -p -F %s.node_iterator_summary -x "%s"'
        % (module, NODE_ITERATOR),
        "type category enable linked",
    ]
    for command in commands:
        debugger.HandleCommand(command)
