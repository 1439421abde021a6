# Writes a drawing as another program writes it: ezdxf makes the header,
# tables and objects of an R2000 drawing, and its entities follow in the very
# groups ezdxf writes for them (ezdxf itself would take minutes and gigabytes
# for a million). Usage: ezdxf_drawing.py KIND COUNT OUT
#   sheet     lines, closed polylines and texts, each with extended data
#   sheet-cn  the same, the texts in Chinese
#   hatches   ANSI31 hatches of a rectangle
#   splines   2,000 cubic splines of COUNT control points each
#   splines-N N such splines
import io
import random
import sys

import ezdxf

kind, count, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
layers = ["JMD", "DGX", "ZJ", "ASSIST", "TK"]

doc = ezdxf.new("R2000")
doc.encoding = "gbk"  # $DWGCODEPAGE ANSI_936, as a drawing made in China
doc.appids.add("SOUTH")
for name in layers:
    doc.layers.add(name)
owner = doc.modelspace().block_record_handle
stream = io.StringIO()
doc.write(stream)
text = stream.getvalue()
head, tail = text.split("ENTITIES\n", 1)
head += "ENTITIES\n"
seed = int(doc.header["$HANDSEED"], 16)
rnd = random.Random(12345)


def num(v):
    return repr(float(v))


def common(kind_name, subclass, handle, layer):
    return f"  0\n{kind_name}\n  5\n{handle:X}\n330\n{owner}\n100\nAcDbEntity\n  8\n{layer}\n100\n{subclass}\n"


def sheet(i, handle, chinese):
    x, y = 534000 + rnd.randrange(10000000) / 1000, 2551000 + rnd.randrange(10000000) / 1000
    layer = layers[i % len(layers)]
    xdata = f"1001\nSOUTH\n1000\n{141111 + i % 7}\n"
    if i % 3 == 0:
        return (common("LINE", "AcDbLine", handle, layer)
                + f" 10\n{num(x)}\n 20\n{num(y)}\n 30\n0.0\n 11\n{num(x + 5)}\n 21\n{num(y + 3)}\n 31\n0.0\n" + xdata)
    if i % 3 == 1:
        pts = "".join(f" 10\n{num(x + u)}\n 20\n{num(y + v)}\n" for u, v in ((0, 0), (10, 0), (10, 8), (0, 8)))
        return common("LWPOLYLINE", "AcDbPolyline", handle, layer) + f" 90\n4\n 70\n1\n{pts}" + xdata
    label = f"房屋{i}" if chinese else f"FWXX{i}"
    return (common("TEXT", "AcDbText", handle, layer)
            + f" 10\n{num(x)}\n 20\n{num(y)}\n 30\n0.0\n 40\n2.0\n  1\n{label}\n100\nAcDbText\n" + xdata)


def hatch(i, handle):
    x, y = rnd.randrange(10000000) / 1000, rnd.randrange(10000000) / 1000
    pts = "".join(f" 10\n{num(x + u)}\n 20\n{num(y + v)}\n" for u, v in ((0, 0), (10, 0), (10, 8), (0, 8)))
    return (common("HATCH", "AcDbHatch", handle, layers[i % len(layers)])
            + " 10\n0.0\n 20\n0.0\n 30\n0.0\n210\n0.0\n220\n0.0\n230\n1.0\n  2\nANSI31\n 70\n0\n 71\n0\n"
            + f" 91\n1\n 92\n3\n 72\n0\n 73\n1\n 93\n4\n{pts} 97\n0\n 75\n1\n 76\n1\n 52\n0.0\n 41\n1.0\n"
            + " 77\n0\n 78\n1\n 53\n45.0\n 43\n0.0\n 44\n0.0\n 45\n-2.2450640303\n 46\n2.2450640303\n 79\n0\n 98\n0\n")


def spline(i, handle, points):
    x, y = rnd.randrange(10000000) / 1000, rnd.randrange(10000000) / 1000
    knots = [0.0] * 3 + [float(k) for k in range(points - 2)] + [float(points - 3)] * 3
    body = f" 70\n8\n 71\n3\n 72\n{len(knots)}\n 73\n{points}\n 74\n0\n"
    body += "".join(f" 40\n{num(k)}\n" for k in knots)
    body += "".join(f" 10\n{num(x + k)}\n 20\n{num(y + (k * 7919 % 13) / 4)}\n 30\n0.0\n" for k in range(points))
    return common("SPLINE", "AcDbSpline", handle, layers[i % len(layers)]) + body


with open(out, "w", encoding="gbk", newline="\r\n") as f:
    splines = kind == "splines" or kind.startswith("splines-")
    n = (int(kind[len("splines-"):]) if kind != "splines" else 2000) if splines else count
    last = seed + n
    f.write(head.replace(f"$HANDSEED\n  5\n{seed:X}\n", f"$HANDSEED\n  5\n{last:X}\n"))
    for i in range(n):
        handle = seed + i
        if kind in ("sheet", "sheet-cn"):
            f.write(sheet(i, handle, kind == "sheet-cn"))
        elif kind == "hatches":
            f.write(hatch(i, handle))
        else:
            f.write(spline(i, handle, count))
    f.write(tail)
