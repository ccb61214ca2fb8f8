# SPDX-License-Identifier: MIT
# Run by gdb in the frame that holds the debuggee's objects, with the path of
# a .natvis file in $natvis: parses it as XML and evaluates every expression
# it holds on each variable of the frame whose type its Type names, as Visual
# Studio would (members of `this`, $T1... the wildcards of the Type's name).
# Prints "natvis: checked" when every expression resolves, and "natvis: "
# with the first that does not otherwise. Memory that cannot be read, as at
# an end iterator, is no failure: the names resolved.
import re
import xml.etree.ElementTree as ElementTree

import gdb

NAMESPACE = "{http://schemas.microsoft.com/vstudio/debugger/natvis/2010}"
WORDS = {"this", "sizeof", "const", "int", "unsigned", "char", "bool",
         "void", "true", "false", "nullptr"}


class Unresolved(Exception):
    pass


def wildcards(pattern, name):
    """Returns what each * of `pattern` stands for in `name`, spaces aside
    and each one's angle brackets balanced, or None."""
    pattern = pattern.replace(" ", "")

    def match(p, n, found):
        if p == len(pattern):
            return found if n == len(name) else None
        if pattern[p] == "*":
            depth = 0
            for end in range(n, len(name) + 1):
                if depth == 0 and end > n:
                    got = match(p + 1, end, found + [name[n:end].strip()])
                    if got is not None:
                        return got
                if end < len(name):
                    depth += {"<": 1, ">": -1}.get(name[end], 0)
                    if depth < 0:
                        return None
            return None
        while n < len(name) and name[n] == " ":
            n += 1
        if n < len(name) and name[n] == pattern[p]:
            return match(p + 1, n + 1, found)
        return None

    return match(0, 0, [])


def rewrite(expression, arguments):
    """Returns `expression` as gdb reads it: $Tn replaced, and each name
    that is no type, namespace or member of another object made a member
    of $natvis_this."""
    for index, argument in enumerate(arguments):
        expression = expression.replace("$T%d" % (index + 1), argument)
    out = []
    tokens = re.finditer(r"[A-Za-z_]\w*|->|::|.", expression)
    previous = ""
    items = [(t.group(0), t.end()) for t in tokens]
    for index, (token, end) in enumerate(items):
        following = expression[end:].lstrip()[:2]
        if token == "this":
            out.append("$natvis_this")
        elif (re.match(r"[A-Za-z_]", token) and token not in WORDS and
              previous not in (".", "->", "::") and
              not following.startswith("::") and
              not following.startswith("<")):
            out.append("$natvis_this->" + token)
        else:
            out.append(token)
        if token.strip():
            previous = token
    return "".join(out)


def evaluate(expression, this, arguments, where):
    gdb.set_convenience_variable("natvis_this", this)
    text = rewrite(expression, arguments)
    try:
        value = gdb.parse_and_eval(text)
        value.fetch_lazy()
        return value
    except gdb.MemoryError:
        return None
    except gdb.error as error:
        raise Unresolved("%s: %s (as %s): %s" % (where, expression, text,
                                                 error))


def braced(text):
    """Yields the expressions of a DisplayString, without their format."""
    for found in re.finditer(r"(?<!\{)\{([^{}]+)\}(?!\})", text):
        yield found.group(1).split(",")[0]


def check(natvis):
    root = ElementTree.parse(natvis).getroot()
    frame = gdb.selected_frame()
    variables = []
    block = frame.block()
    while block is not None and not block.is_static:
        variables += [s.value(frame) for s in block if s.is_variable]
        block = block.superblock
    count = 0
    for type_element in root.iter(NAMESPACE + "Type"):
        pattern = type_element.get("Name")
        matched = 0
        for value in variables:
            type_ = value.type.strip_typedefs().unqualified()
            arguments = wildcards(pattern, str(type_))
            if arguments is None:
                continue
            matched += 1
            count += check_object(type_element, value, arguments, pattern)
        if not matched:
            raise Unresolved("%s matches no variable of the program" % pattern)
    return count


def check_object(type_element, value, arguments, pattern):
    this = value.address
    count = 0

    def run(expression, where, at=this):
        nonlocal count
        count += 1
        return evaluate(expression, at, arguments, "%s %s" % (pattern, where))

    for display in type_element.iter(NAMESPACE + "DisplayString"):
        if display.get("Condition"):
            run(display.get("Condition"), "DisplayString Condition")
        for expression in braced(display.text):
            run(expression, "DisplayString")
    for tag in ("Item", "ExpandedItem"):
        for item in type_element.iter(NAMESPACE + tag):
            if item.get("Condition"):
                run(item.get("Condition"), tag + " Condition")
            run(item.text, tag)
    for items in type_element.iter(NAMESPACE + "LinkedListItems"):
        size = items.find(NAMESPACE + "Size")
        if size is not None:
            run(size.text, "Size")
        head = run(items.find(NAMESPACE + "HeadPointer").text, "HeadPointer")
        if head is not None and int(head) != 0:
            for tag in ("NextPointer", "ValueNode"):
                run(items.find(NAMESPACE + tag).text, tag, head)
    return count


try:
    checked = check(str(gdb.convenience_variable("natvis")).strip('"'))
    print("natvis: checked %d expressions" % checked)
except (Unresolved, ElementTree.ParseError) as failure:
    print("natvis: %s" % failure)
