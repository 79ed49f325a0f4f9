// doubleint
