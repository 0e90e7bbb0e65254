# -*- coding: utf-8 -*-
"""The example end to end: its equation database, formulas in TeX turned into
MathML by blahtexml, MathML as documents hold it, the rewritten tree, the
speech, the errors it reports and the WAV file.

The tests that need blahtexml or espeak-ng fail when the program is missing,
unless VELMORA_ALLOW_MISSING_TOOLS=1 is set: then they are skipped.
"""

import distutils.spawn
import io
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

from support import children

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(ROOT, 'examples')
SAMPLE = os.path.join(EXAMPLES, 'sample.xml')
sys.path.insert(0, EXAMPLES)

import make_equations  # noqa: E402
import mathml  # noqa: E402
import rewriting  # noqa: E402
import saying  # noqa: E402
import speak  # noqa: E402
import tex  # noqa: E402

POSIX = sys.platform != 'win32'
QUADRATIC = r'x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}'
QUADRATIC_SPEECH = (u'x equals the fraction with numerator negative b plus or minus the square '
                    u'root of b squared minus 4 a c, end root and denominator 2 a, end fraction')

# Formulas of school and university mathematics and what a listener should
# hear. No two of them may sound the same.
FORMULAS = [
    # Numbers, powers and roots
    (r'x = \frac{-b \pm \sqrt{b^2-4ac}}{2a}',
     u'x equals the fraction with numerator negative b plus or minus the square root of b '
     u'squared minus 4 a c, end root and denominator 2 a, end fraction'),
    (r'a^2 + b^2 = c^2', u'a squared plus b squared equals c squared'),
    (r'(a+b)^2 = a^2 + 2ab + b^2',
     u'open paren a plus b close paren squared equals a squared plus 2 a b plus b squared'),
    (r'x^3 - 1', u'x cubed minus 1'),
    (r'x^4 + x^{10}', u'x to the fourth power plus x to the tenth power'),
    (r'e^{i\pi} + 1 = 0', u'e raised to the i pi, end exponent plus 1 equals 0'),
    (r'e^x', u'e to the x-th power'),
    (r'x^{-1} = \frac{1}{x}', u'x to the negative first power equals 1 over x'),
    (r'10^{-3}', u'10 to the negative third power'),
    (r'A = \pi r^2', u'capital A equals pi r squared'),
    (r'E = mc^2', u'capital E equals m c squared'),
    (r'\pi \approx 3.14159', u'pi is approximately equal to 3 point 1 4 1 5 9'),
    (r'x \neq -1', u'x is not equal to negative 1'),
    (r'-3 < x \leq 3', u'negative 3 is less than x is less than or equal to 3'),
    (r'2 \times 3', u'2 times 3'),
    (r'\sqrt[3]{27} = 3', u'the cube root of 27 equals 3'),
    (r'\sqrt[n]{x}', u'the n-th root of x'),
    (r'\sqrt[4]{y}', u'the fourth root of y'),
    (r'\sqrt[3]{x^2}', u'the cube root of x squared, end root'),
    (r'\sqrt{\frac{a}{b}}', u'the square root of a over b, end root'),
    # Fractions
    (r'\frac{1}{2} + \frac{1}{3} = \frac{5}{6}', u'one half plus one third equals five sixths'),
    (r'\frac{3}{4} - \frac{7}{10}', u'three fourths minus seven tenths'),
    (r'\dfrac{1}{2}', u'one half'),
    (r'\frac{1}{100}', u'1 over 100'),
    (r'\frac{x}{y}', u'x over y'),
    (r'\frac{2x}{3}', u'the fraction with numerator 2 x and denominator 3, end fraction'),
    # Subscripts, Greek letters, ellipses
    (r'a_n = a_1 + (n-1)d', u'a sub n equals a sub 1 plus open paren n minus 1 close paren d'),
    (r'\Delta x = x_2 - x_1', u'capital delta x equals x sub 2 minus x sub 1'),
    (r'\sigma^2 = \frac{1}{n} \sum_{i=1}^{n} x_i^2',
     u'sigma squared equals 1 over n the sum from i equals 1 to n of x sub i squared'),
    (r'\alpha + \beta = \gamma', u'alpha plus beta equals gamma'),
    (r'x_1, x_2, \ldots, x_n', u'x sub 1 comma x sub 2 comma dot dot dot comma x sub n'),
    (r'a_1 + a_2 + \cdots + a_n', u'a sub 1 plus a sub 2 plus dot dot dot plus a sub n'),
    # Functions
    (r'\sin^2 x + \cos^2 x = 1', u'sine squared of x plus cosine squared of x equals 1'),
    (r'\sin(x + y) = \sin x \cos y + \cos x \sin y',
     u'sine of open paren x plus y close paren equals sine of x cosine of y plus cosine of x '
     u'sine of y'),
    (r'\cos^3 x', u'cosine cubed of x'),
    (r'\sin^n x', u'sine to the n-th power of x'),
    (r'\tan\theta = \frac{\sin\theta}{\cos\theta}',
     u'tangent of theta equals the fraction with numerator sine of theta and denominator cosine'
     u' of theta, end fraction'),
    (r'\log_b x = \frac{\ln x}{\ln b}',
     u'log base b of x equals the fraction with numerator natural log of x and denominator '
     u'natural log of b, end fraction'),
    (r'\log_{10} 100 = 2', u'log base 10 of 100 equals 2'),
    (r'\log_{a+1} x', u'log base a plus 1, end base of x'),
    (r'\ln|x|', u'natural log of the absolute value of x'),
    (r'\ln|x+1|', u'natural log of the absolute value of x plus 1, end absolute value'),
    (r'\sin^{-1} x', u'inverse sine of x'),
    (r'\tan^{-1}(1)', u'inverse tangent of 1'),
    (r'\arcsin x', u'arc sine of x'),
    (r'f^{-1}(f(x)) = x', u'f inverse of open paren f of x close paren equals x'),
    (r'\underbrace{1 + 2 + \cdots + n}_{n \text{ terms}}',
     u'under brace 1 plus 2 plus dot dot dot plus n, end under brace with n terms below, '
     u'end below'),
    (r'\gcd(a, b)', u'greatest common divisor of open paren a comma b close paren'),
    (r'\det A', u'determinant of capital A'),
    (r"f'(x) = 2x - 3", u'f prime of x equals 2 x minus 3'),
    (r"f''(x)", u'f double prime of x'),
    (r"y'' + y = 0", u'y double prime plus y equals 0'),
    (r'(f \circ g)(x) = f(g(x))',
     u'open paren f composed with g close paren of x equals f of open paren g of x close paren'),
    (r'f \circ g(x)', u'f composed with g of x'),
    (r'f: \mathbb{R} \to \mathbb{R}', u'f from the real numbers to the real numbers'),
    (r'x \mapsto x^2', u'x maps to x squared'),
    # Derivatives
    (r'\frac{d}{dx} x^n = n x^{n-1}',
     u'the derivative with respect to x of x to the n-th power equals n x raised to the n minus'
     u' 1, end exponent'),
    (r'\frac{dy}{dx} = 2x', u'the derivative of y with respect to x equals 2 x'),
    (r'\frac{d^2 y}{dx^2}', u'the second derivative of y with respect to x'),
    (r'\frac{\partial f}{\partial x}', u'the partial derivative of f with respect to x'),
    (r'\frac{\partial^2 u}{\partial x^2}', u'the second partial derivative of u with respect to x'),
    (r'\frac{\partial^2 f}{\partial x \partial y}',
     u'the second partial derivative of f with respect to x and y'),
    # Sums, products, integrals and limits
    (r'\sum_{i=1}^{n} i^2 = \frac{n(n+1)(2n+1)}{6}',
     u'the sum from i equals 1 to n of i squared equals the fraction with numerator n open '
     u'paren n plus 1 close paren open paren 2 n plus 1 close paren and denominator 6, end '
     u'fraction'),
    (r'e^x = \sum_{n=0}^{\infty} \frac{x^n}{n!}',
     u'e to the x-th power equals the sum from n equals 0 to infinity of the fraction with '
     u'numerator x to the n-th power and denominator n factorial, end fraction'),
    (r'\sum_{k=0}^{n} \binom{n}{k} x^k y^{n-k} = (x+y)^n',
     u'the sum from k equals 0 to n of n choose k x to the k-th power y raised to the n minus '
     u'k, end exponent equals open paren x plus y close paren to the n-th power'),
    (r'\prod_{k=1}^{n} k = n!', u'the product from k equals 1 to n of k equals n factorial'),
    (r'\int_0^1 x^2\,dx = \frac{1}{3}',
     u'the integral from 0 to 1 of x squared d x equals one third'),
    (r'\int_a^b f(x)\,dx = F(b) - F(a)',
     u'the integral from a to b of f of x d x equals capital F of b minus capital F of a'),
    (r'\int \cos x\,dx = \sin x + C',
     u'the integral of cosine of x d x equals sine of x plus capital C'),
    (r'\int_{-\infty}^{\infty} e^{-x^2} dx = \sqrt{\pi}',
     u'the integral from negative infinity to infinity of e raised to the negative x squared, '
     u'end exponent d x equals the square root of pi'),
    (r'\oint_C \mathbf{F} \cdot d\mathbf{r}',
     u'the contour integral over capital C of bold capital F dot d bold r'),
    (r'\iint_D f(x,y)\,dA',
     u'the double integral over capital D of f of open paren x comma y close paren d capital A'),
    (r'\lim_{x \to 0} \frac{\sin x}{x} = 1',
     u'the limit as x approaches 0 of the fraction with numerator sine of x and denominator x, '
     u'end fraction equals 1'),
    (r'\lim_{n \to \infty} \left(1 + \frac{1}{n}\right)^n = e',
     u'the limit as n approaches infinity of open paren 1 plus 1 over n close paren to the n-th'
     u' power equals e'),
    (r'\lim_{x\to 0^+} \frac{1}{x} = \infty',
     u'the limit as x approaches 0 from the right of 1 over x equals infinity'),
    (r'\lim_{x\to 0^-} \frac{1}{x} = -\infty',
     u'the limit as x approaches 0 from the left of 1 over x equals negative infinity'),
    (r'\lim_{h \to 0} \frac{f(x+h) - f(x)}{h}',
     u'the limit as h approaches 0 of the fraction with numerator f of open paren x plus h '
     u'close paren minus f of x and denominator h, end fraction'),
    (r'\limsup_{n\to\infty} a_n', u'the limit superior as n approaches infinity of a sub n'),
    # Absolute values, norms, floor and ceiling
    (r'|x - y| \leq |x| + |y|',
     u'the absolute value of x minus y, end absolute value is less than or equal to the '
     u'absolute value of x plus the absolute value of y'),
    (r'\|v\| \geq 0', u'the norm of v is greater than or equal to 0'),
    (r'\|\mathbf{v}\| = \sqrt{v_1^2 + v_2^2}',
     u'the norm of bold v equals the square root of v sub 1 squared plus v sub 2 squared, end '
     u'root'),
    (r'\lfloor 3.7 \rfloor = 3', u'the floor of 3 point 7 equals 3'),
    (r'\lceil x \rceil', u'the ceiling of x'),
    # Factorials, binomials, percent, degrees
    (r'n! = n \cdot (n-1)!',
     u'n factorial equals n times open paren n minus 1 close paren factorial'),
    (r'\binom{n}{k} = \frac{n!}{k!(n-k)!}',
     u'n choose k equals the fraction with numerator n factorial and denominator k factorial '
     u'open paren n minus k close paren factorial, end fraction'),
    (r'\binom{n+1}{k}', u'the binomial coefficient n plus 1 choose k, end binomial'),
    (r'5\%', u'5 percent'),
    (r'90^\circ', u'90 degrees'),
    (r'\sin 30^\circ = \frac{1}{2}', u'sine of 30 degrees equals one half'),
    # Matrices and piecewise definitions
    (r'\begin{pmatrix} a & b \\ c & d \end{pmatrix}',
     u'the 2 by 2 matrix, row 1: a, b; row 2: c, d, end matrix'),
    (r'\begin{vmatrix} a & b \\ c & d \end{vmatrix} = ad - bc',
     u'the determinant of the 2 by 2 matrix, row 1: a, b; row 2: c, d, end matrix equals a d '
     u'minus b c'),
    (r'I = \begin{bmatrix} 1 & 0 & 0 \\ 0 & 1 & 0 \\ 0 & 0 & 1 \end{bmatrix}',
     u'capital I equals the 3 by 3 matrix, row 1: 1, 0, 0; row 2: 0, 1, 0; row 3: 0, 0, 1, end '
     u'matrix'),
    (r'\det\begin{pmatrix} 1 & 2 \\ 3 & 4 \end{pmatrix} = -2',
     u'determinant of the 2 by 2 matrix, row 1: 1, 2; row 2: 3, 4, end matrix equals negative 2'),
    (r'\begin{pmatrix} x \\ y \end{pmatrix}', u'the column vector x, y, end vector'),
    (r'A^T', u'capital A transpose'),
    (r'\begin{aligned} (a+b)^2 &= (a+b)(a+b) \\ &= a^2 + 2ab + b^2 \end{aligned}',
     u'2 lines: line 1, open paren a plus b close paren squared equals open paren a plus b close '
     u'paren open paren a plus b close paren; line 2, equals a squared plus 2 a b plus b squared, '
     u'end lines'),
    (r'A^{-1}', u'capital A to the negative first power'),
    (r'f(x) = \begin{cases} x & x\ge 0\\ -x & x<0\end{cases}',
     u'f of x equals 2 cases: case 1, x if x is greater than or equal to 0; case 2, negative x '
     u'if x is less than 0, end cases'),
    (r'|x| = \begin{cases} x, & x \geq 0 \\ -x, & \text{otherwise} \end{cases}',
     u'the absolute value of x equals 2 cases: case 1, x if x is greater than or equal to 0; '
     u'case 2, negative x otherwise, end cases'),
    (r'f(x) = \begin{cases} 1 & \text{if } x > 0 \\ 0 & \text{if } x = 0 \\ '
     r'-1 & \text{if } x < 0 \end{cases}',
     u'f of x equals 3 cases: case 1, 1 if x is greater than 0; case 2, 0 if x equals 0; case '
     u'3, negative 1 if x is less than 0, end cases'),
    # Sets, logic and relations
    (r'\{x \mid x>0\}', u'the set of all x such that x is greater than 0, end set'),
    (r'\{x \in \mathbb{R} : x > 0\}',
     u'the set of all x in the real numbers such that x is greater than 0, end set'),
    (r'\{1, 2, 3\}', u'the set 1 comma 2 comma 3, end set'),
    (r'x \in \mathbb{N}', u'x is an element of the natural numbers'),
    (r'\mathbb{Z} \subset \mathbb{Q} \subset \mathbb{C}',
     u'the integers is contained in the rational numbers is contained in the complex numbers'),
    (r'\mathbb{R}^n', u'the real numbers to the n-th power'),
    (r'A \cup B', u'capital A union capital B'),
    (r'A \cap B = \emptyset', u'capital A intersection capital B equals the empty set'),
    (r'A \subseteq B', u'capital A is contained in or equal to capital B'),
    (r'A \setminus B', u'capital A set minus capital B'),
    (r'x \notin B', u'x is not an element of capital B'),
    (r'\exists! x', u'there exists exactly one x'),
    (r'\forall x \exists y', u'for all x there exists y'),
    (r'p \Rightarrow q', u'p implies q'),
    (r'\neg (p \land q) \iff \neg p \lor \neg q',
     u'not open paren p and q close paren if and only if not p or not q'),
    (r'P(A \mid B)', u'capital P of open paren capital A vertical bar capital B close paren'),
    (r'[0, 1)', u'open bracket 0 comma 1 close paren'),
    (r'\langle u, v \rangle', u'open angle bracket u comma v close angle bracket'),
    (r'a \equiv b \pmod{n}', u'a is equivalent to b open paren mod n close paren'),
    # Vectors, products and accents
    (r'\vec{a} \cdot \vec{b}', u'vector a dot vector b'),
    (r'\mathbf{u} \times \mathbf{v}', u'bold u cross bold v'),
    (r'\nabla \cdot \mathbf{F}', u'del dot bold capital F'),
    (r'\nabla^2 \phi = 0', u'del squared phi equals 0'),
    (r'\overrightarrow{AB}', u'vector capital A capital B, end vector'),
    (r'\hat{x}', u'x hat'),
    (r'\bar{x} = \frac{1}{n}\sum_{i=1}^n x_i',
     u'x bar equals 1 over n the sum from i equals 1 to n of x sub i'),
    (r'\dot{x}', u'x dot'),
    # Pairs that differ only in grouping
    (r'\frac{1}{x}+y', u'1 over x plus y'),
    (r'\frac{1}{x+y}', u'the fraction with numerator 1 and denominator x plus y, end fraction'),
    (r'x^{n}-1', u'x to the n-th power minus 1'),
    (r'x^{n-1}', u'x raised to the n minus 1, end exponent'),
    (r'\sin(x)+y', u'sine of x plus y'),
    (r'\sin(x+y)', u'sine of open paren x plus y close paren'),
    (r'\sqrt{x}+1', u'the square root of x plus 1'),
    (r'\sqrt{x+1}', u'the square root of x plus 1, end root'),
    (r'|x|+1', u'the absolute value of x plus 1'),
    (r'|x+1|', u'the absolute value of x plus 1, end absolute value'),
    (r'x_i+1', u'x sub i plus 1'),
    (r'x_{i+1}', u'x sub i plus 1, end subscript'),
    (r'2^x+1', u'2 to the x-th power plus 1'),
    (r'2^{x+1}', u'2 raised to the x plus 1, end exponent'),
    (r'\frac{a+b}{c}', u'the fraction with numerator a plus b and denominator c, end fraction'),
    (r'a+\frac{b}{c}', u'a plus b over c'),
    (r'\frac{\frac{a}{b}}{c}',
     u'the fraction with numerator a over b and denominator c, end fraction'),
    (r'\frac{a}{\frac{b}{c}}',
     u'the fraction with numerator a and denominator b over c, end fraction'),
    (r'\sqrt{\sqrt{x}+1}', u'the square root of the square root of x plus 1, end root'),
    (r'\sqrt{\sqrt{x+1}}', u'the square root of the square root of x plus 1, end root, end root'),
    (r'-x^2', u'negative x squared'),
    (r'(-x)^2', u'open paren negative x close paren squared'),
    (r'\sqrt{x}^2', u'the square root of x squared'),
    (r'\sqrt{x^2}', u'the square root of x squared, end root'),
    (r'x^{2n}', u'x raised to the 2 n, end exponent'),
    (r'x^{n^2}', u'x raised to the n squared, end exponent'),
    (r'(x^n)^2', u'open paren x to the n-th power close paren squared'),
    (r'e^{x^2}', u'e raised to the x squared, end exponent'),
    (r'\log_2 x + 1', u'log base 2 of x plus 1'),
    (r'\log_2 (x + 1)', u'log base 2 of open paren x plus 1 close paren'),
    (r'f(x)+1', u'f of x plus 1'),
    (r'f(x+1)', u'f of open paren x plus 1 close paren'),
    (r'a - b - c', u'a minus b minus c'),
    (r'a - (b - c)', u'a minus open paren b minus c close paren'),
    (r'2 - -3', u'2 minus negative 3'),
    (r'2 - 3', u'2 minus 3'),
]

# Formulas written in two ways that are one formula: they sound the same.
SAME_FORMULA = [
    (r'\sin(x)+y', r'\sin x + y'),
    (u'x\u00b2 + y\u2081\u00b2', r'x^2 + y_1^2'),
    (r'\left(x+1\right)^2', r'(x+1)^2'),
    (r'\lvert x \rvert', r'|x|'),
    (r'\tfrac{a}{b}', r'\frac{a}{b}'),
    (r'\dbinom{n}{k}', r'{n \choose k}'),
    (r'\begin{align} a &= b \\ c &= d \end{align}',
     r'\begin{aligned} a &= b \\ c &= d \end{aligned}'),
    (r'a \lt b \tag{1}', r'a < b'),
    (r'\boxed{x = 2}', r'x = 2'),
    (r'\left\{ x \middle| x > 0 \right\}', r'\{x \mid x > 0\}'),
    (r'f(x) = \left\{ \begin{array}{ll} x & x \ge 0 \\ 0 & x < 0 \end{array} \right.',
     r'f(x) = \begin{cases} x & x \ge 0 \\ 0 & x < 0 \end{cases}'),
]

# MathML as documents hold it, and its speech.
MATHML = [
    (u'<math><msup><mi>e</mi><mi>x</mi></msup></math>', u'e to the x-th power'),
    (u'<math><mfrac><mn>1</mn><msup><mi>n</mi><mn>2</mn></msup></mfrac></math>',
     u'the fraction with numerator 1 and denominator n squared, end fraction'),
    (u'<math><mo>\u2212</mo><mi>b</mi></math>', u'negative b'),
    (u'<math><mi>a</mi><mo>+</mo><mi>b</mi><mo>+</mo><mi>c</mi></math>', u'a plus b plus c'),
    (u'<math><mi>q</mi></math>', u'q'),
    # Named entities of MathML and HTML; invisible operators say nothing.
    (u'<math><mi>&Aopf;</mi><mo>&NotElement;</mo><mi>&Bscr;</mi></math>',
     u'double-struck capital A is not an element of script capital B'),
    (u'<math><mi>&alpha;</mi><mo>&InvisibleTimes;</mo><mi>x</mi><mo>&minus;</mo><mn>1</mn>'
     u'</math>', u'alpha x minus 1'),
    (u'<math><mi>&Ropf;</mi><mo>&isin;</mo><mi>&infin;</mi><mo>&times;</mo><mi>&eacute;</mi>'
     u'</math>',
     u'the real numbers is an element of infinity times latin small letter e with acute'),
    # MathML's own mark of function application.
    (u'<math><mi>sin</mi><mo>&ApplyFunction;</mo><mi>&theta;</mi></math>', u'sine of theta'),
    (u'<math><mi>sin</mi><mi>x</mi></math>', u'sine of x'),
    (u'<math><mi>sin</mi><mo>&#x2061;</mo><mrow><mo>(</mo><mi>x</mi><mo>)</mo></mrow></math>',
     u'sine of x'),
    # The presentation of semantics, never its annotation.
    (u'<math xmlns="http://www.w3.org/1998/Math/MathML"><semantics><mrow><mi>x</mi><mo>+</mo>'
     u'<mn>1</mn></mrow><annotation encoding="application/x-tex">x+1</annotation></semantics>'
     u'</math>', u'x plus 1'),
    (u'<math><semantics><apply><plus/><ci>x</ci></apply><annotation-xml '
     u'encoding="MathML-Presentation"><msqrt><mi>x</mi></msqrt></annotation-xml></semantics>'
     u'</math>', u'the square root of x'),
    # Namespace prefixes.
    (u'<m:math xmlns:m="http://www.w3.org/1998/Math/MathML"><m:mfrac><m:mi>a</m:mi>'
     u'<m:mi>b</m:mi></m:mfrac></m:math>', u'a over b'),
    # mfenced: its brackets and separators.
    (u'<math><mi>f</mi><mfenced><mi>x</mi><mi>y</mi></mfenced></math>',
     u'f of open paren x comma y close paren'),
    (u'<math><mfenced open="|" close="|"><mi>v</mi></mfenced></math>',
     u'the absolute value of v'),
    (u'<math><mfenced open="[" close=")" separators=";"><mn>0</mn><mn>1</mn></mfenced></math>',
     u'open bracket 0 semicolon 1 close paren'),
    # mstyle and mpadded hold a row; mphantom says nothing.
    (u'<math><mstyle displaystyle="true"><mpadded width="+1em"><mi>x</mi></mpadded>'
     u'<mphantom><mo>+</mo><mi>y</mi></mphantom></mstyle><mo>=</mo><mn>0</mn></math>',
     u'x equals 0'),
    (u'<math><mstyle mathvariant="bold"><mi>v</mi></mstyle></math>', u'bold v'),
    # A binomial is a fraction without a bar, in parentheses.
    (u'<math><mrow><mo>(</mo><mfrac linethickness="0px"><mi>n</mi><mi>k</mi></mfrac><mo>)</mo>'
     u'</mrow></math>', u'n choose k'),
    (u'<math><mrow><mo>(</mo><mfrac><mi>n</mi><mi>k</mi></mfrac><mo>)</mo></mrow></math>',
     u'open paren n over k close paren'),
    # Primes written after the letter, and the mathematical letters of Unicode.
    (u'<math><mi>f</mi><mo>&prime;</mo><mo>&prime;</mo><mo>(</mo><mi>x</mi><mo>)</mo></math>',
     u'f double prime of x'),
    (u'<math><mi>\u211d</mi><mo>\u2286</mo><mi>\u2102</mi></math>',
     u'the real numbers is contained in or equal to the complex numbers'),
    (u'<math><mn>3.5</mn><mo>&times;</mo><msup><mn>10</mn><mn>8</mn></msup></math>',
     u'3 point 5 times 10 to the eighth power'),
    (u'<math><munderover><mo>&sum;</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi>'
     u'</munderover><mi>i</mi></math>', u'the sum from i equals 1 to n of i'),
    (u'<math><msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup></math>', u'x sub i squared'),
]


def run(*args, **options):
    """Runs speak.py: its status, stdout and stderr (unicode). The option
    `environment` adds variables to this process's; the others go to the
    child's Popen."""
    # Universal newlines: the example ends its lines as the system does.
    environment = options.pop('environment', None)
    child = children.start([os.path.join(EXAMPLES, 'speak.py')] + list(args), environment,
                           **options)
    out, err = child.communicate()
    return child.returncode, out.decode('utf-8'), err.decode('utf-8')


def require(program):
    """Fails the test when `program` is not on PATH, or skips it when
    VELMORA_ALLOW_MISSING_TOOLS=1 allows that."""
    if distutils.spawn.find_executable(program):
        return
    if os.environ.get('VELMORA_ALLOW_MISSING_TOOLS') == '1':
        raise unittest.SkipTest('%s is not on PATH (VELMORA_ALLOW_MISSING_TOOLS=1)' % program)
    raise AssertionError('%s is not on PATH: scripts/install-deps.sh installs it '
                         '(VELMORA_ALLOW_MISSING_TOOLS=1 skips these tests)' % program)


_DATABASE = []


def database():
    if not _DATABASE:
        _DATABASE.append(rewriting.load(speak.DEFAULT_DATABASE))
    return _DATABASE[0]


def spoken(text):
    """The speech of the (first) formula of a MathML text."""
    return speak.speak(mathml.parse(text), database())[0].said


def spoken_tex(formula):
    return speak.speak([tex.to_mathml(formula)], database())[0].said


def rewritten(element, filtered):
    db = database()
    tree = rewriting.expression_tree(mathml.normalised(element), db.naming)
    return rewriting.rewrite(tree, db.patterns, db.requirements if filtered else None)


class Directory(object):
    """A temporary directory for a test, removed after it."""

    def __init__(self, test):
        self.path = tempfile.mkdtemp()
        test.addCleanup(shutil.rmtree, self.path)

    def file(self, name, content):
        path = os.path.join(self.path, name)
        with open(path, 'wb') as out:
            out.write(content.encode('utf-8') if isinstance(content, unicode) else content)
        return path


class DatabaseTest(unittest.TestCase):
    """equations.json and what the example makes of it."""

    def test_file_is_what_the_generator_writes(self):
        with io.open(make_equations.DATABASE, encoding='utf-8') as current:
            self.assertEqual(current.read(), make_equations.serialised(make_equations.database()),
                             'run examples/make_equations.py')

    def test_patterns_from_the_database(self):
        patterns = database().patterns
        by_name = dict((p.value, p) for p in patterns)
        fraction = by_name['fraction']
        self.assertEqual((fraction.type, fraction.categories, fraction.output),
                         (0, ['fraction'], u'the fraction with numerator $1 and denominator $2, '
                                           u'end fraction'))
        (mfrac,) = fraction.getChildren()
        self.assertEqual((mfrac.value, mfrac.type, mfrac.attributes), ('mfrac', 2, {}))
        self.assertEqual([(c.value, c.type) for c in mfrac.getChildren()],
                         [('numerator', 0), ('denominator', 0)])
        # One pattern's output feeds another's through its categories.
        # The parts of a script each stand in a slot.
        (msup,) = by_name['function squared'].getChildren()
        self.assertEqual([slot.value for slot in msup.getChildren()], ['slot', 'slot'])
        (function,), (exponent,) = [slot.getChildren() for slot in msup.getChildren()]
        self.assertEqual((function.type, function.categories), (1, ['function']))
        self.assertEqual((exponent.type, exponent.value), (2, 'mn'))
        self.assertEqual(by_name['cosine'].categories, ['function'])

    def test_attributes_a_pattern_lists_name_the_element(self):
        db = database()
        self.assertEqual(db.naming['mfrac'], {'linethickness': set([u'0'])})
        binomials = [p for p in db.patterns if p.value == 'binomial coefficient']
        (group,) = binomials[0].getChildren()
        self.assertEqual([c.value for c in group.getChildren()],
                         ['mo', 'mfrac[linethickness=0]', 'mo'])
        # Every way of writing a zero thickness is that element, any other
        # thickness the fraction.
        for thickness, name in [('0', 'mfrac[linethickness=0]'),
                                ('0.0em', 'mfrac[linethickness=0]'),
                                ('2px', 'mfrac'), ('thick', 'mfrac')]:
            node = mathml.Node('mfrac', attrib={'linethickness': thickness})
            self.assertEqual(rewriting.element_name(node, db.naming), name, thickness)

    def test_outputs_use_no_article(self):
        # A word of one letter in the speech is said as the letter.
        for pattern in database().patterns:
            self.assertNotIn(u'a', pattern.output.split(), pattern.value)

    def test_no_pattern_feeds_itself(self):
        # A pattern that gave a category it reads would match again on its own
        # result, one walk of the tree a level of nesting.
        for pattern in database().patterns:
            read, pending = set(), list(pattern.getChildren())
            while pending:
                node = pending.pop()
                if node.type == rewriting.CATEGORIES:
                    read.update(node.categories)
                pending.extend(node.getChildren())
            self.assertEqual(read & set(pattern.categories or ()), set(), pattern.value)

    def test_every_record_is_used_in_order(self):
        # The database is applied in the order of its records: the simple
        # fraction before the fraction, the fraction's parts rewritten first.
        names = [p.value for p in database().patterns]
        self.assertLess(names.index('simple fraction'), names.index('fraction'))
        self.assertLess(names.index('number'), names.index('simple fraction'))
        self.assertLess(names.index('one half'), names.index('number'))


class MathMLTest(unittest.TestCase):
    """MathML in, without the converter."""

    def test_sample_file(self):
        for args in (['--file', SAMPLE], [SAMPLE]):
            status, out, err = run(*args)
            self.assertEqual((status, err), (0, u''))
            self.assertIn(u'Speech: a plus x over 2 minus y squared\n', out)
            self.assertIn(u'variable simple fraction  [fraction] "$1 over $2"', out)

    def test_documents(self):
        wrong = []
        for text, expected in MATHML:
            said = spoken(text)
            if said != expected:
                wrong.append(u'%s\n  expected: %s\n  spoken:   %s' % (text, expected, said))
        self.assertEqual(wrong, [], u'\n' + u'\n'.join(wrong))

    def test_brackets_become_one_node(self):
        # (a+b)^2 as the converter writes it: the square sits on ")" alone.
        text = (u'<math><mrow><mo>(</mo><mi>a</mi><mo>+</mo><mi>b</mi>'
                u'<msup><mo>)</mo><mn>2</mn></msup></mrow></math>')
        tree = rewriting.expression_tree(mathml.normalised(mathml.parse(text)[0]), {})
        (msup,) = tree.getChildren()
        (base,), (exponent,) = [slot.getChildren() for slot in msup.getChildren()]
        self.assertEqual((msup.value, base.value, exponent.value), ('msup', 'mrow', 'mn'))
        self.assertEqual([c.value for c in base.getChildren()], ['mo', 'mrow', 'mo'])
        self.assertEqual(spoken(text), u'open paren a plus b close paren squared')
        # Bars pair when they enclose an operand; a bracket without its pair
        # stays as it is.
        cases = [
            (u'<math><mo>|</mo><mi>x</mi><mo>-</mo><mn>1</mn><mo>|</mo><mo>+</mo>'
             u'<mo>|</mo><mi>y</mi><mo>|</mo></math>',
             u'the absolute value of x minus 1, end absolute value plus the absolute value of y'),
            (u'<math><mo>|</mo><mi>x</mi><mo>-</mo><mo>|</mo><mi>y</mi><mo>|</mo><mo>|</mo></math>',
             u'the absolute value of x minus the absolute value of y, end absolute value'),
            (u'<math><mi>P</mi><mo>(</mo><mi>A</mi><mo>|</mo><mi>B</mi><mo>)</mo></math>',
             u'capital P of open paren capital A vertical bar capital B close paren'),
            (u'<math><mo>[</mo><mn>0</mn><mo>,</mo><mn>1</mn><mo>)</mo></math>',
             u'open bracket 0 comma 1 close paren'),
        ]
        for text, expected in cases:
            self.assertEqual(spoken(text), expected, text)

    def test_symbols_no_pattern_covers(self):
        # Every symbol is still spoken, in order: letters and digits as they
        # are, other characters by their names, through elements no pattern
        # knows.
        text = (u'<math><mi>a</mi><mo>\u2295</mo><menclose><mi>b</mi><mo>\u2297</mo>'
                u'<mn>2</mn></menclose><mo>\u21a0</mo><mi>\u2136</mi><mtext>if c</mtext></math>')
        self.assertEqual(spoken(text), u'a direct sum b tensor 2 rightwards two headed arrow '
                                       u'bet symbol if c')

    def test_letters_beyond_the_first_plane(self):
        # A narrow interpreter holds each as two surrogates.
        said = spoken(u'<math><mi>\U0001d42e</mi><mo>\u22c5</mo><mi>\U0001d42f</mi>'
                      u'<mo>=</mo><mi>\U0001d465</mi></math>')
        self.assertEqual(said, u'bold u dot bold v equals x')
        self.assertEqual(spoken(u'<math><mi>\U0001d11e</mi></math>'), u'character 1D11E'
                         if sys.maxunicode <= 0xFFFF else u'musical symbol g clef')

    def test_several_formulas_in_a_document(self):
        text = (u'<html xmlns="http://www.w3.org/1999/xhtml"><body><p>Let '
                u'<math><mi>x</mi><mo>&gt;</mo><mn>0</mn></math> and <m:math '
                u'xmlns:m="http://www.w3.org/1998/Math/MathML"><m:msqrt><m:mi>y</m:mi></m:msqrt>'
                u'</m:math>.</p></body></html>')
        self.assertEqual([f.said for f in speak.speak(mathml.parse(text), database())],
                         [u'x is greater than 0', u'the square root of y'])
        status, out, err = run(text)
        self.assertEqual((status, err), (0, u''))
        self.assertEqual(out.count(u'Rewritten tree:\n'), 2)
        self.assertIn(u'\nSpeech: x is greater than 0\n', out)
        self.assertTrue(out.endswith(u'\nSpeech: the square root of y\n'), out)

    def test_any_depth_of_nesting(self):
        # The walks over the formula and the tree use no recursion.
        depth = 20000
        rows = u'<math>%s<mi>x</mi>%s</math>' % (u'<mrow>' * depth, u'</mrow>' * depth)
        self.assertEqual(spoken(rows), u'x')
        roots = u'<math>%s<mi>x</mi><mo>+</mo><mn>1</mn>%s</math>' % (
            u'<msqrt>' * depth, u'</msqrt>' * depth)
        said = spoken(roots)
        self.assertEqual(said, u'the square root of ' * depth + u'x plus 1' +
                         u', end root' * depth)
        directory = Directory(self)
        status, out, err = run(directory.file('deep.xml', rows))
        self.assertEqual((status, err), (0, u''))
        self.assertTrue(out.endswith(u'\nSpeech: x\n'))
        # The printed tree gives deep levels by number, not by indentation.
        status, out, err = run(directory.file('roots.xml', roots))
        self.assertEqual((status, err), (0, u''))
        deepest = [line for line in out.splitlines() if line.endswith(u'] text x')]
        self.assertEqual(len(deepest), 1)
        self.assertGreater(int(deepest[0].split(u'[')[1].split(u']')[0]), depth)
        self.assertLess(max(len(line) for line in out.splitlines()[:-1]), 200)

    def test_random_documents_speak_or_are_refused(self):
        # Elements in any arrangement, with any of these attributes and texts:
        # speech, or one error the example reports, nothing else.
        tags = ('mrow mi mn mo mtext mfrac msup msub msubsup msqrt mroot munder mover '
                'munderover mtable mtr mtd mstyle mfenced semantics annotation mphantom '
                'mspace menclose mmultiscripts none mprescripts maction foo').split()
        texts = [u'x', u'2', u'3.5', u'-', u'+', u'(', u')', u'[', u'{', u'}', u'|', u'\u2016',
                 u'=', u',', u':', u'sin', u'lim', u'\u2211', u'd', u'\u2202', u'f', u"'",
                 u'\u2032', u'!', u'\u2061', u'', u'T', u'^', u'\u2192', u'.', u'if']
        attributes = [u'', u' linethickness="0"', u' mathvariant="bold"', u' open="{" close=""',
                      u' width="1em"', u' form="prefix"', u' accent="true"']
        chance = random.Random(2)

        def element(depth):
            tag = chance.choice(tags)
            if tag in ('mi', 'mn', 'mo', 'mtext') or depth > 5:
                tag = chance.choice(['mi', 'mn', 'mo', 'mtext'])
                return u'<%s>%s</%s>' % (tag, chance.choice(texts), tag)
            content = u''.join(element(depth + 1) for _ in range(chance.randint(0, 4)))
            return u'<%s%s>%s</%s>' % (tag, chance.choice(attributes), content, tag)
        for _ in range(400):
            text = u'<math>%s</math>' % u''.join(element(0) for _ in range(chance.randint(1, 3)))
            try:
                formulas = speak.speak(mathml.parse(text), database())
            except speak.InputError:
                continue
            for formula in formulas:
                self.assertNotIn(u'$', formula.said, text)
                saying.synthesizer_text([formula.said])

    def test_filtered_passes_rewrite_as_the_whole_list(self):
        # Leaving out the patterns that name an element or text the tree
        # lacks changes nothing in what comes out.
        texts = [text for text, _ in MATHML] + [io.open(SAMPLE, encoding='utf-8').read()]
        for text in texts:
            for element in mathml.parse(text):
                self.assertEqual(saying.describe(rewritten(element, True)),
                                 saying.describe(rewritten(element, False)), text)


class Refusals(object):
    """Whatever the example cannot use: one line on stderr and status 2."""

    def assertRefused(self, args, message, **options):
        """One line on stderr that starts with the message, status 2, no
        output; the line."""
        status, out, err = run(*args, **options)
        self.assertEqual((status, out), (2, u''), (args, out, err))
        self.assertEqual(err.count(u'\n'), 1, err)
        self.assertTrue(err.startswith(u'speak.py: error: ' + message), (err, message))
        return err


class ErrorTest(Refusals, unittest.TestCase):
    """Formulas, files, arguments and databases the example cannot use."""

    def test_formulas_it_cannot_use(self):
        directory = Directory(self)
        missing = os.path.join(directory.path, 'no-such-file.xml')
        cases = [
            (['<math><mi>x</mi>'], u'the MathML text does not parse: no element found'),
            (['<math><mi>&nosuchentity;</mi></math>'],
             u'the MathML text does not parse: undefined entity'),
            ([''], u'the MathML text is empty'),
            (['   '], u'the MathML text is empty'),
            (['<math></math>'], u'the formula is empty'),
            (['<math><mspace width="1em"/><mphantom><mi>x</mi></mphantom></math>'],
             u'the formula is empty'),
            (['<html><p>no formula</p></html>'],
             u'the document holds no math element (root element html)'),
            (['<math><semantics><apply><plus/><ci>x</ci><cn>1</cn></apply>'
              '<annotation encoding="application/x-tex">x+1</annotation></semantics></math>'],
             u'the formula is content MathML (apply), which the example does not speak'),
            ([directory.file('empty.xml', '')], u'the MathML text is empty'),
            ([directory.file('bytes.xml', '<math><mi>\xff</mi></math>')],
             u'the MathML text does not parse: not well-formed (invalid token)'),
            ([missing], u'cannot read %s: No such file or directory' % missing),
            (['--file', missing], u'cannot read %s: No such file or directory' % missing),
            ([], u'give one of a MathML text or file, --file or --tex'),
            ([SAMPLE, '--tex', 'x'], u'give one of a MathML text or file, --file or --tex'),
            (['--no-such-option'], u'unrecognized arguments: --no-such-option'),
        ]
        if POSIX:
            cases += [
                (['<math><mi>\xff</mi></math>'],
                 u'the MathML text holds bytes that are not text in utf-8'),
                (['--tex', 'x + \xff'], u'the TeX formula holds bytes that are not text in utf-8'),
            ]
        for args, message in cases:
            self.assertRefused(args, message)

    def test_databases_it_cannot_use(self):
        directory = Directory(self)
        record = {'variable': {'value': 'x'}, 'output': 'ex', 'expressions': [
            {'expression': {'type': 'xml', 'value': 'mi', 'attributes': [], 'children': [
                {'expression': {'type': 'literal', 'value': '"x"'}}]}}]}

        def without(key, part=None):
            copy = json.loads(json.dumps(record))
            (copy if part is None else part(copy)).pop(key)
            return copy
        expression = lambda r: r['expressions'][0]['expression']  # noqa: E731
        cases = [
            ('{"not": "closed"', u'is not JSON'),
            ('[' * 100000 + ']' * 100000, u'nests too deep to be read'),
            ('\xff\xfe', u'is not JSON'),
            ('{"records": []}', u'is not a list of pattern records'),
            (json.dumps([record, 'text']), u'record 2 is not an object'),
            (json.dumps([record, without('output')]), u'record 2 ("x") lacks its key "output"'),
            (json.dumps([without('variable')]), u'record 1 lacks its key "variable"'),
            (json.dumps([without('type', expression)]),
             u'record 1 ("x"): expressions, entry 1: its "type" is none of'),
            (json.dumps([without('children', expression)]),
             u'record 1 ("x"): expressions, entry 1 lacks its key "children"'),
            (json.dumps([record, dict(record, expressions=[{'expression': {
                'type': 'variable', 'value': 'a'}}])]),
             u'pattern "x" matches no element or text of its own'),
        ]
        for content, message in cases:
            path = directory.file('equations.json', content)
            where = u'' if message.startswith(u'pattern') else u'the database %s' % path
            self.assertIn(message, self.assertRefused(['--database', path, SAMPLE], where))

    @unittest.skipUnless(POSIX, 'the locale of a POSIX system')
    def test_any_locale(self):
        text = u'<math><mi>\u03b1</mi><mo>\u2264</mo><mn>1</mn></math>'.encode('utf-8')
        for name in ('C', 'POSIX', 'C.UTF-8', 'en_US.ISO-8859-1', 'xx_XX.UTF-8'):
            status, out, err = run(text, environment=dict(LC_ALL=name, LANG=name, LANGUAGE=name))
            self.assertEqual((status, err), (0, u''), name)
            self.assertTrue(out.endswith(u'\nSpeech: alpha is less than or equal to 1\n'), out)


class TeXTest(unittest.TestCase):
    """TeX in, through blahtexml, as the converter really writes it."""

    def setUp(self):
        require('blahtexml')

    def test_formulas(self):
        wrong = []
        for formula, expected in FORMULAS:
            said = spoken_tex(formula)
            if said != expected:
                wrong.append(u'%s\n  expected: %s\n  spoken:   %s' % (formula, expected, said))
        self.assertEqual(wrong, [], u'\n' + u'\n'.join(wrong))

    def test_no_two_formulas_sound_the_same(self):
        heard = {}
        for formula, said in FORMULAS:
            heard.setdefault(said, []).append(formula)
        self.assertEqual(dict((s, f) for s, f in heard.items() if len(f) > 1), {})
        self.assertEqual(len(set(f for f, _ in FORMULAS)), len(FORMULAS))

    def test_formulas_of_the_readme(self):
        with io.open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as readme:
            text = readme.read()
        table = text[text.index(u'| formula | speech |'):].split(u'\n\n')[0].splitlines()[2:]
        self.assertGreater(len(table), 10)
        for line in table:
            formula, said = [part.strip() for part in line.strip(u'| ').split(u' | ')]
            self.assertEqual(spoken_tex(formula.strip(u'`')), said, line)

    def test_one_formula_written_two_ways(self):
        for first, second in SAME_FORMULA:
            self.assertEqual(spoken_tex(first), spoken_tex(second), (first, second))

    def test_formula_the_database_does_not_cover(self):
        self.assertEqual(spoken_tex(r'a \oplus b \twoheadrightarrow \beth'),
                         u'a direct sum b rightwards two headed arrow bet symbol')

    def test_command_line(self):
        status, out, err = run('--tex', QUADRATIC)
        self.assertEqual((status, err), (0, u''))
        self.assertTrue(out.startswith(u'Rewritten tree:\nelement math\n'), out)
        self.assertIn(u'\n  variable fraction  [fraction] "the fraction with numerator $1 and '
                      u'denominator $2, end fraction"\n', out)
        self.assertTrue(out.endswith(u'\nSpeech: %s\n' % QUADRATIC_SPEECH), out)
        # What the README shows the example print.
        with io.open(os.path.join(ROOT, 'README.md'), encoding='utf-8') as readme:
            text = readme.read()
        shown = text[text.index(u'    Rewritten tree:\n'):text.index(u'\n    Speech: ')]
        self.assertEqual([line[4:] for line in shown.splitlines()],
                         out[:out.index(u'\nSpeech: ')].splitlines())

    def test_formula_that_starts_with_a_minus_sign(self):
        for args in (['--tex', '-x^2'], ['--tex=-x^2'], ['--tex', '-1', '--database',
                                                         speak.DEFAULT_DATABASE]):
            status, out, err = run(*args)
            self.assertEqual((status, err), (0, u''), args)
            self.assertIn(u'\nSpeech: negative ', out)

    def test_formulas_blahtexml_refuses(self):
        cases = [
            (r'\frac{1', u'blahtexml refuses the TeX formula: Encountered open brace "{" '
                         u'without matching close brace "}"'),
            (r'\notacommand x', u'blahtexml refuses the TeX formula: Unrecognised command '
                                u'"\\notacommand"'),
            (u'+'.join([u'x'] * 5000), u'blahtexml refuses the TeX formula: The input is too '
                                        u'long (blahtexml takes at most about 4,700 TeX tokens; '
                                        u'give longer formulas as MathML)'),
            (u'', u'the formula is empty'),
            (u'  ', u'the formula is empty'),
            (u'{}\\,', u'the formula is empty'),
        ]
        for formula, message in cases:
            status, out, err = run('--tex', formula)
            self.assertEqual((status, out, err), (2, u'', u'speak.py: error: %s\n' % message))

    def test_deep_formula(self):
        depth = 1000
        said = spoken_tex(u'\\sqrt{' * depth + u'x+1' + u'}' * depth)
        self.assertEqual(said, u'the square root of ' * depth + u'x plus 1' +
                         u', end root' * depth)


class SpeechTextTest(unittest.TestCase):
    """The words of the speech, and the SSML that espeak-ng gets."""

    def test_ordinals(self):
        cases = [(u'1', u'first'), (u'2', u'second'), (u'4', u'fourth'), (u'12', u'twelfth'),
                 (u'20', u'twentieth'), (u'21', u'twenty-first'), (u'100', u'one hundredth'),
                 (u'103', u'one hundred third'), (u'1000000', u'one millionth'), (u'n', u'n-th'),
                 (u'capital N', u'capital N-th'), (u'alpha', u'alpha-th'),
                 (u'3 point 5', u'3 point 5')]
        self.assertEqual([(said, saying.ordinal(said)) for said, _ in cases], cases)

    def test_texts(self):
        cases = [(u'x', u'x'), (u'A', u'capital A'), (u'3.14', u'3 point 1 4'),
                 (u'.5', u'point 5'), (u'42', u'42'), (u'AB', u'AB'), (u'if x', u'if x'),
                 (u'\u2295', u'circled plus')]
        self.assertEqual([(text, saying.leaf(text)) for text, _ in cases], cases)

    def test_synthesizer_text(self):
        self.assertEqual(
            saying.synthesizer_text([u'a over b, end fraction', u'x to the n-th power',
                                     u'capital A & xi']),
            u'<speak><say-as interpret-as="characters">a</say-as> over '
            u'<say-as interpret-as="characters">b</say-as>, end fraction <break time="700ms"/> '
            u'<say-as interpret-as="characters">x</say-as> to the [[\'EnT]] power '
            u'<break time="700ms"/> capital <say-as interpret-as="characters">A</say-as> '
            u'&amp; [[ks\'aI]] </speak>')


class WavTest(Refusals, unittest.TestCase):
    """The speech said by espeak-ng into a WAV file."""

    def setUp(self):
        require('espeak-ng')
        self.directory = Directory(self)
        if os.environ.get('LD_PRELOAD'):
            self.without_preload('espeak-ng')

    def without_preload(self, program):
        """A sanitizer build's tests preload the sanitizer runtimes into every
        process they start; espeak-ng, built without them, then deadlocks in
        its audio set-up. A shim first on PATH runs it without the preload."""
        shim = os.path.join(self.directory.path, 'bin', program)
        os.mkdir(os.path.dirname(shim))
        with open(shim, 'w') as out:
            out.write('#!/bin/sh\nunset LD_PRELOAD\nexec %s "$@"\n'
                      % distutils.spawn.find_executable(program))
        os.chmod(shim, 0o755)
        path = os.environ['PATH']
        os.environ['PATH'] = os.path.dirname(shim) + os.pathsep + path
        self.addCleanup(os.environ.__setitem__, 'PATH', path)

    def test_wav_file(self):
        path = os.path.join(self.directory.path, 'speech.wav')
        status, out, err = run(SAMPLE, '--wav', path)
        self.assertEqual((status, err), (0, u''))
        self.assertIn(u'Written to %s\n' % path, out)
        with open(path, 'rb') as wav:
            data = wav.read()
        self.assertEqual((data[:4], data[8:16]), ('RIFF', 'WAVEfmt '))
        self.assertGreater(len(data), 10000)  # a second of speech is some 44,000 bytes

    def test_wav_file_that_cannot_be_written(self):
        # espeak-ng says so on stderr but exits with status 0.
        path = os.path.join(self.directory.path, 'no-such-directory', 'speech.wav')
        self.assertRefused([SAMPLE, '--wav', path], u'espeak-ng failed: ')

    @unittest.skipUnless(POSIX, 'devices and file size limits of a POSIX system')
    def test_wav_file_on_a_full_device(self):
        # espeak-ng reports nothing when its writes fail: what it wrote is
        # read back.
        self.assertRefused([SAMPLE, '--wav', '/dev/full'], u'espeak-ng wrote no WAV data to '
                                                           u'/dev/full')
        import resource

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
        path = os.path.join(self.directory.path, 'speech.wav')
        self.assertRefused([SAMPLE, '--wav', path], u'espeak-ng', preexec_fn=small_files)

    @unittest.skipUnless(POSIX, 'the phonemes of espeak-ng on a POSIX system')
    def test_letters_are_said_as_letters(self):
        # A lone "a" read as text is the article (a#); as SSML the letter.
        said = spoken(u'<math><mi>a</mi><mo>+</mo><msup><mi>x</mi><mi>n</mi></msup><mo>=</mo>'
                      u'<mi>&xi;</mi></math>')
        child = subprocess.Popen(['espeak-ng', '-q', '-x', '-m', '--stdin'], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE)
        phonemes = child.communicate(saying.synthesizer_text([said]).encode('utf-8'))[0]
        self.assertEqual(said, u'a plus x to the n-th power equals xi')
        self.assertIn("'eI", phonemes)
        self.assertNotIn('a#', phonemes)
        self.assertIn("'EnT", phonemes)
        # Xi, not the Roman numeral eleven; and no tag read out as text.
        self.assertTrue(phonemes.strip().endswith("ks'aI"), phonemes)


if __name__ == '__main__':
    unittest.main()
