# -*- coding: utf-8 -*-
"""The reader's speech: formulas of school and university mathematics in TeX
(through blahtexml, as it really writes them) and in MathML as documents hold
it, and what a listener should hear; the words of the speech and the SSML
that espeak-ng gets."""

import io
import os
import unittest

from support.reader import ROOT, SAMPLE, database, require, spoken, spoken_tex

# support.reader puts the repository root on sys.path.
from reader import rewriting, synth, tree as trees
from reader.inputs import mathml
from reader.speech import letters, saying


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
     u'under brace 1 plus 2 plus dot dot dot plus n with n terms below, end under brace'),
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
    (r'\max_{x \in S} f(x)', u'the maximum over x in capital S of f of x'),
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
     u'the integers are contained in the rational numbers are contained in the complex numbers'),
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
    (r'P(A \mid B)', u'capital P of capital A given capital B'),
    (r'[0, 1)', u'open bracket 0 comma 1 close paren'),
    (r'\langle u, v \rangle', u'open angle bracket u comma v close angle bracket'),
    (r'a \equiv b \pmod{n}', u'a is equivalent to b open paren mod n close paren'),
    # Vectors, products and accents
    (r'\vec{a} \cdot \vec{b}', u'vector a dot vector b'),
    (r'\mathbf{u} \times \mathbf{v}', u'bold u cross bold v'),
    (r'\nabla \cdot \mathbf{F}', u'del dot bold capital F'),
    (r'\nabla^2 \phi = 0', u'del squared phi equals 0'),
    (r'\overrightarrow{AB}', u'vector capital A capital B'),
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
     u'the real numbers are an element of infinity times e acute'),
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
     u'the real numbers are contained in or equal to the complex numbers'),
    (u'<math><mn>3.5</mn><mo>&times;</mo><msup><mn>10</mn><mn>8</mn></msup></math>',
     u'3 point 5 times 10 to the eighth power'),
    (u'<math><munderover><mo>&sum;</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi>'
     u'</munderover><mi>i</mi></math>', u'the sum from i equals 1 to n of i'),
    (u'<math><msubsup><mi>x</mi><mi>i</mi><mn>2</mn></msubsup></math>', u'x sub i squared'),
]



def rewritten(element, filtered):
    db = database()
    tree = trees.expression_tree(mathml.normalised(element), db.naming)
    return rewriting.rewrite(tree, db.patterns, db.requirements if filtered else None)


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
                         u'a direct sum b two-headed right arrow bet')

    def test_deep_formula(self):
        depth = 1000
        said = spoken_tex(u'\\sqrt{' * depth + u'x+1' + u'}' * depth)
        self.assertEqual(said, u'the square root of ' * depth + u'x plus 1' +
                         u', end root' * depth)


class MathMLTest(unittest.TestCase):
    """MathML in, without the converter."""

    def test_documents(self):
        wrong = []
        for text, expected in MATHML:
            said = spoken(text)
            if said != expected:
                wrong.append(u'%s\n  expected: %s\n  spoken:   %s' % (text, expected, said))
        self.assertEqual(wrong, [], u'\n' + u'\n'.join(wrong))

    def test_symbols_no_pattern_covers(self):
        # Every symbol is still spoken, in order: letters and digits as they
        # are, other characters by their names, through a row of its own.
        text = (u'<math><mi>a</mi><mo>\u2295</mo><mpadded><mi>b</mi><mo>\u2297</mo>'
                u'<mn>2</mn></mpadded><mo>\u21a0</mo><mi>\u2136</mi><mtext>if c</mtext></math>')
        self.assertEqual(spoken(text), u'a direct sum b tensor 2 two-headed right arrow bet if c')

    def test_letters_beyond_the_first_plane(self):
        # A narrow interpreter holds each as two surrogates, and names
        # them as a wide one does.
        said = spoken(u'<math><mi>\U0001d42e</mi><mo>\u22c5</mo><mi>\U0001d42f</mi>'
                      u'<mo>=</mo><mi>\U0001d465</mi></math>')
        self.assertEqual(said, u'bold u dot bold v equals x')
        self.assertEqual(spoken(u'<math><mi>\U0001d11e</mi><mo>\U0001d7d0</mo></math>'),
                         u'G clef bold 2')

    def test_filtered_passes_rewrite_as_the_whole_list(self):
        # Leaving out the patterns that name an element or text the tree
        # lacks changes nothing in what comes out.
        texts = [text for text, _ in MATHML] + [io.open(SAMPLE, encoding='utf-8').read()]
        for text in texts:
            for element in mathml.parse(text):
                self.assertEqual(trees.describe(rewritten(element, True)),
                                 trees.describe(rewritten(element, False)), text)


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
        # The words of a page are said as they are ("a" is the article
        # there); a speech says each letter as a character.
        self.assertEqual(
            synth.synthesizer_text([
                letters.speech_line(u'a over b, end fraction'),
                [(letters.WORDS, u'Take a [[look]] <now> at'),
                 (letters.SPEECH, u'x to the n-th power'), (letters.WORDS, u'.')],
                letters.speech_line(u'capital A & xi, alpha-th')]),
            u'<speak><say-as interpret-as="characters">a</say-as> over '
            u'<say-as interpret-as="characters">b</say-as>, end fraction <break time="700ms"/> '
            u'Take a   look   &lt;now&gt; at <say-as interpret-as="characters">x</say-as> to the '
            u'enth power. <break time="700ms"/> capital '
            u'<say-as interpret-as="characters">A</say-as> &amp; [[ks\'aI]], alphath </speak>')

    def test_printed_line(self):
        # What a screen reader reads: the letter a, which it would take for
        # the article, and ordinals as the words the synthesizer says.
        cases = [
            (u'a plus capital A', u'eigh plus capital eigh'),
            (u'x sub a, end subscript', u'x sub eigh, end subscript'),
            (u'the n-th root of a.', u'the enth root of eigh.'),
            (u'the capital N-th power', u'the capital enth power'),
            (u'the alpha-th power', u'the alphath power'),
            (u'b and i are letters', u'b and i are letters'),
            (u'-th', u'-th'),
        ]
        self.assertEqual([(said, letters.printed(letters.speech_line(said)))
                          for said, _ in cases], cases)
        # The words of a page as they are, a mark after a formula at it.
        self.assertEqual(letters.printed([(letters.WORDS, u' Take  a\nlook: '),
                                          (letters.SPEECH, u'a squared'),
                                          (letters.WORDS, u', then ')]),
                         u'Take a look: eigh squared, then')


if __name__ == '__main__':
    unittest.main()
