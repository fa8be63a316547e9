# comment
53h
 9 1

zz05
FF
